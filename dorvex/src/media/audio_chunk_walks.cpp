// The chunk walks of WAV (little-endian sizes) and AIFF/AIFC (big-endian sizes).
#include <algorithm>
#include <array>
#include <optional>

#include "media/byte_fields.h"
#include "media/detect_media.h"
#include "media/detect_steps.h"

namespace dorvex {
namespace {

constexpr unsigned kMostChunkHeaders = 256;
constexpr std::uint64_t kFirstChunk = 12;
constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

struct ChunkHeader {
  std::array<std::uint8_t, 8> bytes{};
  bool is(std::string_view id) const { return has_tag(bytes, 0, id); }
};

// Chunks are padded to an even length.
std::uint64_t next_chunk(std::uint64_t position, std::uint64_t chunk_size) {
  return position + 8 + chunk_size + (chunk_size & 1);
}

struct WaveFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};

std::optional<WaveFormat> read_wave_format(SeekableFile& file, std::uint64_t body, std::uint32_t chunk_size) {
  if (chunk_size < 16) return std::nullopt;
  std::array<std::uint8_t, 40> bytes{};
  const std::span fields = std::span(bytes).first(std::min<std::size_t>(chunk_size, bytes.size()));
  if (!read_exact_at(file, body, fields)) return std::nullopt;
  WaveFormat format{static_cast<std::uint16_t>(field_le(fields, 0, 2)), static_cast<std::uint16_t>(field_le(fields, 2, 2)),
                    static_cast<std::uint16_t>(field_le(fields, 12, 2)), static_cast<std::uint16_t>(field_le(fields, 14, 2))};
  if (format.tag == kWaveFormatExtensible) {
    // the sub-format identifier starts with the plain format tag
    if (chunk_size < 26) return std::nullopt;
    format.tag = static_cast<std::uint16_t>(field_le(fields, 24, 2));
  }
  return format;
}

struct AiffCommon {
  std::uint16_t channels = 0;
  std::uint32_t frames = 0;
  std::uint16_t bits = 0;
};

std::optional<AiffCommon> read_aiff_common(SeekableFile& file, std::uint64_t body, std::uint32_t chunk_size,
                                           bool aifc) {
  if (chunk_size < 18 || (aifc && chunk_size < 22)) return std::nullopt;
  std::array<std::uint8_t, 26> bytes{};
  const std::span fields = std::span(bytes).first(std::min<std::size_t>(chunk_size, bytes.size()));
  if (!read_exact_at(file, body, fields)) return std::nullopt;
  // both are big-endian signed PCM; every other compression type is refused
  if (aifc && !has_tag(fields, 18, "NONE") && !has_tag(fields, 18, "twos")) return std::nullopt;
  return AiffCommon{static_cast<std::uint16_t>(field_be(fields, 0, 2)), static_cast<std::uint32_t>(field_be(fields, 2, 4)),
                    static_cast<std::uint16_t>(field_be(fields, 6, 2))};
}

}  // namespace

MediaInfo walk_wav_chunks(SeekableFile& file, std::uint64_t size) {
  std::optional<WaveFormat> format;
  std::uint64_t position = kFirstChunk;
  for (unsigned examined = 0; examined < kMostChunkHeaders; ++examined) {
    ChunkHeader header;
    if (position + 8 > size || !read_exact_at(file, position, header.bytes)) return NoMedia{};
    const auto chunk_size = static_cast<std::uint32_t>(field_le(header.bytes, 4, 4));
    const std::uint64_t body = position + 8;
    if (header.is("fmt ")) {
      format = read_wave_format(file, body, chunk_size);
      if (!format) return NoMedia{};
    } else if (header.is("data")) {
      if (!format || format->tag != kWaveFormatPcm || format->bits % 8 != 0 ||
          std::uint32_t{format->channels} * format->bits / 8 != format->block_align) {
        return NoMedia{};
      }
      const std::uint64_t available = size > body ? size - body : 0;
      // a size of 0 is what streaming writers leave behind: the samples run to the end of the file
      const std::uint64_t length = chunk_size == 0 ? available : std::min<std::uint64_t>(chunk_size, available);
      // 8-bit WAV samples are unsigned
      return pcm_layout(MediaContainer::wav, body, length, format->channels, format->bits, false, format->bits != 8);
    }
    position = next_chunk(position, chunk_size);
  }
  return NoMedia{};
}

MediaInfo walk_aiff_chunks(SeekableFile& file, std::uint64_t size, bool aifc) {
  std::optional<AiffCommon> common;
  std::uint64_t position = kFirstChunk;
  for (unsigned examined = 0; examined < kMostChunkHeaders; ++examined) {
    ChunkHeader header;
    if (position + 8 > size || !read_exact_at(file, position, header.bytes)) return NoMedia{};
    const auto chunk_size = static_cast<std::uint32_t>(field_be(header.bytes, 4, 4));
    if (header.is("COMM")) {
      common = read_aiff_common(file, position + 8, chunk_size, aifc);
      if (!common) return NoMedia{};
    } else if (header.is("SSND")) {
      if (!common || chunk_size < 8) return NoMedia{};
      std::array<std::uint8_t, 8> prologue{};
      if (!read_exact_at(file, position + 8, prologue)) return NoMedia{};
      if (common->bits % 8 != 0) return NoMedia{};
      const std::uint64_t start = position + 16 + field_be(prologue, 0, 4);
      if (start > size) return NoMedia{};
      const std::uint64_t frame_bytes = std::uint64_t{common->bits} / 8 * common->channels;
      if (frame_bytes == 0) return NoMedia{};
      const std::uint64_t length = std::min(frame_bytes * common->frames, size - start);
      return pcm_layout(MediaContainer::aiff, start, length, common->channels, common->bits, true, true);
    }
    position = next_chunk(position, chunk_size);
  }
  return NoMedia{};
}

}  // namespace dorvex
