// The chunk walks of WAV (little-endian sizes) and AIFF/AIFC (big-endian sizes).
#include <algorithm>
#include <array>
#include <optional>

#include "media/byte_fields.h"
#include "media/detect_media.h"
#include "media/detect_steps.h"

namespace dorvex {
namespace {

// Caps the walk, so a file made of many small chunks ends in NoMedia after 256 headers.
constexpr unsigned kMostChunkHeaders = 256;
// The first 12 bytes are the RIFF or FORM header that detect_by_signature checked: its id, its
// size and its form type.
constexpr std::uint64_t kFirstChunk = 12;
constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// The chunk's four-character id and its 32-bit size, with the file offset of its body.
struct Chunk {
  std::array<std::uint8_t, 8> header{};
  std::uint32_t size = 0;
  std::uint64_t body = 0;  // file offset of the chunk's body
  bool is(std::string_view id) const { return has_tag(header, 0, id); }
};

// Visits the chunk headers from offset 12 on; `visit` returns the walk's result, or nullopt to go on with the next
// chunk. Chunks are padded to an even length.
template <typename Visit>
MediaInfo walk_chunks(SeekableFile& file, std::uint64_t size, bool big_endian_sizes, Visit visit) {
  std::uint64_t position = kFirstChunk;
  for (unsigned examined = 0; examined < kMostChunkHeaders; ++examined) {
    Chunk chunk;
    // A header that would end past `size`, or that cannot be read, ends the walk without a result,
    // so a data or SSND chunk must be reached before that.
    if (position + 8 > size || !read_exact_at(file, position, chunk.header)) return NoMedia{};
    chunk.size =
        static_cast<std::uint32_t>(big_endian_sizes ? field_be(chunk.header, 4, 4) : field_le(chunk.header, 4, 4));
    chunk.body = position + 8;
    if (std::optional<MediaInfo> result = visit(chunk)) return *result;
    // An odd size skips one pad byte: a chunk at 12 with size 17 has its body at 20 and the next
    // header at 20 + 17 + 1 = 38.
    position = chunk.body + chunk.size + (chunk.size & 1);
  }
  return NoMedia{};
}

struct WaveFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};

std::optional<WaveFormat> read_wave_format(SeekableFile& file, std::uint64_t body, std::uint32_t chunk_size) {
  // The first 16 bytes hold the tag, channels, rate, byte rate, block align and bits, so a shorter
  // fmt chunk is refused.
  if (chunk_size < 16) return std::nullopt;
  std::array<std::uint8_t, 40> bytes{};
  // At most 40 bytes are read, or the whole chunk when it is shorter, so bytes past 16 are read
  // only when the chunk has them.
  const std::span fields = std::span(bytes).first(std::min<std::size_t>(chunk_size, bytes.size()));
  if (!read_exact_at(file, body, fields)) return std::nullopt;
  WaveFormat format{
      static_cast<std::uint16_t>(field_le(fields, 0, 2)), static_cast<std::uint16_t>(field_le(fields, 2, 2)),
      static_cast<std::uint16_t>(field_le(fields, 12, 2)), static_cast<std::uint16_t>(field_le(fields, 14, 2))};
  // Only the tag is replaced; channels, block align and bits stay as read from the first 16 bytes.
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
  // COMM holds channels, frames, bits and an 80-bit sample rate in 18 bytes; AIFC adds a 4-byte
  // compression type at offset 18, hence the 22.
  if (chunk_size < 18 || (aifc && chunk_size < 22)) return std::nullopt;
  std::array<std::uint8_t, 26> bytes{};
  const std::span fields = std::span(bytes).first(std::min<std::size_t>(chunk_size, bytes.size()));
  if (!read_exact_at(file, body, fields)) return std::nullopt;
  // both are big-endian signed PCM; every other compression type is refused
  if (aifc && !has_tag(fields, 18, "NONE") && !has_tag(fields, 18, "twos")) return std::nullopt;
  return AiffCommon{static_cast<std::uint16_t>(field_be(fields, 0, 2)),
                    static_cast<std::uint32_t>(field_be(fields, 2, 4)),
                    static_cast<std::uint16_t>(field_be(fields, 6, 2))};
}

}  // namespace

MediaInfo walk_wav_chunks(SeekableFile& file, std::uint64_t size) {
  std::optional<WaveFormat> format;
  return walk_chunks(file, size, false, [&](const Chunk& chunk) -> std::optional<MediaInfo> {
    // The fmt chunk must come before data. A later fmt chunk replaces the earlier one, and an
    // unreadable one ends the walk.
    if (chunk.is("fmt ")) {
      format = read_wave_format(file, chunk.body, chunk.size);
      if (!format) return NoMedia{};
    } else if (chunk.is("data")) {
      // Only plain PCM (tag 1, directly or as the extensible sub-format) with whole-byte samples
      // and a matching block align is taken: 2 channels of 16 bits must give 4.
      if (!format || format->tag != kWaveFormatPcm || format->bits % 8 != 0 ||
          std::uint32_t{format->channels} * format->bits / 8 != format->block_align) {
        return NoMedia{};
      }
      // The length is clamped to what the file holds past the body; it is 0 when the body starts
      // at or beyond the end.
      const std::uint64_t available = size > chunk.body ? size - chunk.body : 0;
      // a size of 0 is what streaming writers leave behind: the samples run to the end of the file
      const std::uint64_t length = chunk.size == 0 ? available : std::min<std::uint64_t>(chunk.size, available);
      // 8-bit WAV samples are unsigned
      return pcm_layout(MediaContainer::wav, chunk.body, length, format->channels, format->bits, false,
                        format->bits != 8);
    }
    // Any other chunk is skipped.
    return std::nullopt;
  });
}

MediaInfo walk_aiff_chunks(SeekableFile& file, std::uint64_t size, bool aifc) {
  std::optional<AiffCommon> common;
  return walk_chunks(file, size, true, [&](const Chunk& chunk) -> std::optional<MediaInfo> {
    if (chunk.is("COMM")) {
      common = read_aiff_common(file, chunk.body, chunk.size, aifc);
      if (!common) return NoMedia{};
    } else if (chunk.is("SSND")) {
      if (!common || chunk.size < 8) return NoMedia{};
      std::array<std::uint8_t, 8> prologue{};
      // The prologue's first four bytes are an offset from the prologue's end to the first sample
      // frame.
      if (!read_exact_at(file, chunk.body, prologue) || common->bits % 8 != 0) return NoMedia{};
      const std::uint64_t start = chunk.body + 8 + field_be(prologue, 0, 4);
      if (start > size) return NoMedia{};
      // Example: 2 channels of 16 bits give 4 bytes a frame, so 1000 frames claim 4000 bytes, cut
      // below to what follows `start` in the file.
      const std::uint64_t frame_bytes = std::uint64_t{common->bits} / 8 * common->channels;
      // No channels, or fewer than 8 bits, gives 0 bytes a frame, which is refused here.
      if (frame_bytes == 0) return NoMedia{};
      const std::uint64_t length = std::min(frame_bytes * common->frames, size - start);
      // AIFF samples are big-endian and signed.
      return pcm_layout(MediaContainer::aiff, start, length, common->channels, common->bits, true, true);
    }
    return std::nullopt;
  });
}

}  // namespace dorvex
