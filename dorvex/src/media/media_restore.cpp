/*
 * Rebuilds a media entry's original bytes from its parameter record and the decoded payload
 * stream. Restoring runs strictly in order: the bytes before data_offset are copied unchanged, the
 * filtered region is undone (NAC blocks, shuffled planes or MED pixels), and the tail up to the
 * entry's size is copied unchanged. Each record is checked against the entry size before the
 * payload is read, and bad records or blocks throw InvalidData IoErrors.
 */
#include "media/media_restore.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "dorvex/io_error.h"
#include "media/byte_fields.h"
#include "media/image_filter.h"
#include "media/media_params.h"
#include "media/pcm_samples.h"
#include "media/pcm_shuffle.h"
#include "nac/nac_decoder.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

constexpr std::size_t kCopyPiece = 65536;
// read_pixel_array grows its buffer by at most this much per read.
constexpr std::size_t kPixelPiece = 1 << 20;
// Frames per NAC block, the same as the probe's encoder; every block but the last holds exactly
// this many.
constexpr std::uint64_t kNacBlockFrames = 4096;
// Caps the filtered pixel array at 256 MiB, since it is held whole in memory while decoded.
constexpr std::uint64_t kMaxPixelBytes = 268435456;

IoError invalid_data(const char* text) { return IoError(IoErrorKind::InvalidData, text); }

// a + b * c, or nothing when it does not fit 64 bits
std::optional<std::uint64_t> end_of(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // b * c would overflow; for example b = 2^63 and c = 2 stops here.
  if (c != 0 && b > kMax / c) return std::nullopt;
  // Reached only when b * c fits, so the product here is exact.
  if (a > kMax - b * c) return std::nullopt;
  return a + b * c;
}

void copy_unchanged(ByteReader& payload, ByteWriter& out, std::uint64_t count) {
  // Sized to the smaller of count and one piece; a count of zero allocates nothing and skips the
  // loop.
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyPiece)));
  while (count > 0) {
    const auto part = std::span(piece).first(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyPiece)));
    read_exact(payload, part);
    out.write(part);
    count -= part.size();
  }
}

struct AudioParameters {
  std::uint64_t data_offset = 0;
  std::uint64_t frame_count = 0;
  PcmFormat format;
  std::uint64_t data_end = 0;
};

AudioParameters audio_parameters(std::span<const std::uint8_t> record, std::uint64_t size) {
  if (record.size() != kAudioParamsSize) throw invalid_data("invalid audio parameters");
  AudioParameters audio;
  audio.data_offset = field_le(record, 0, 8);
  audio.frame_count = field_le(record, 8, 8);
  audio.format.channels = record[16];
  audio.format.bits_per_sample = record[17];
  audio.format.big_endian = (record[18] & 1) != 0;
  audio.format.signed_samples = (record[18] & 2) != 0;
  // Rejects channel counts outside 1..8 and depths other than 8, 16, 24 or 32 before any size is
  // derived.
  if (!audio.format.supported()) throw invalid_data("invalid audio parameters");
  // For example, offset 44 and 1000 stereo 16-bit frames give 44 + 1000 * 4 = 4044, which must not
  // exceed size.
  const auto end = end_of(audio.data_offset, audio.frame_count, audio.format.frame_bytes());
  if (!end || *end > size) throw invalid_data("invalid audio parameters");
  audio.data_end = *end;
  return audio;
}

void restore_nac_blocks(const AudioParameters& audio, ByteReader& payload, ByteWriter& out) {
  const PcmFormat& format = audio.format;
  std::vector<std::uint8_t> block;
  std::vector<std::uint8_t> pcm;
  ChannelSamples samples;
  for (std::uint64_t left = audio.frame_count; left > 0;) {
    const std::uint64_t frames = std::min(left, kNacBlockFrames);
    std::array<std::uint8_t, 4> length_field{};
    read_exact(payload, length_field);
    const auto length = load_le<std::uint32_t>(length_field);
    // Bounds the length before allocating: 2 channels of 4096 frames allow 5 * 2 * 4096 + 4096 =
    // 45056 bytes. Zero is rejected too.
    if (length == 0 || length > 5 * format.channels * frames + 4096) throw invalid_data("corrupt audio block length");
    block.resize(length);
    read_exact(payload, block);
    try {
      // The decoder's AudioBlockError is rethrown as an InvalidData IoError with the same message.
      nac_decode_block_into(block, format.channels, format.bits_per_sample, frames, samples);
    } catch (const AudioBlockError& error) {
      throw IoError(IoErrorKind::InvalidData, error.what());
    }
    pcm.clear();
    samples_to_pcm(samples, format, pcm);
    out.write(pcm);
    left -= frames;
  }
}

void restore_shuffled(const AudioParameters& audio, bool delta, ByteReader& payload, ByteWriter& out) {
  const PcmFormat& format = audio.format;
  std::vector<std::uint8_t> planes;
  std::vector<std::uint8_t> pcm;
  // Delta state carries from chunk to chunk, so chunks must be undone in the order they were
  // written.
  DeltaState state{};
  for (std::uint64_t left = audio.frame_count; left > 0;) {
    const std::uint64_t frames = std::min<std::uint64_t>(left, kShuffleChunkFrames);
    // A chunk's planes are exactly as many bytes as its PCM.
    planes.resize(frames * format.frame_bytes());
    read_exact(payload, planes);
    pcm.clear();
    unshuffle_pcm(planes, frames, format, delta, state, pcm);
    out.write(pcm);
    left -= frames;
  }
}

void restore_audio(std::uint8_t method, std::span<const std::uint8_t> record, std::uint64_t size, ByteReader& payload,
                   ByteWriter& out) {
  const AudioParameters audio = audio_parameters(record, size);
  copy_unchanged(payload, out, audio.data_offset);
  // With no frames the method is never examined and nothing lies between the two copies.
  if (audio.frame_count > 0) {
    switch (method) {
      case kAudioMethodNac:
        restore_nac_blocks(audio, payload, out);
        break;
      case kAudioMethodShuffle:
      case kAudioMethodShuffleDelta:
        restore_shuffled(audio, method == kAudioMethodShuffleDelta, payload, out);
        break;
      default:
        throw invalid_data("unknown audio method");
    }
  }
  // Cannot underflow, because audio_parameters ensured data_end <= size.
  copy_unchanged(payload, out, size - audio.data_end);
}

struct ImageParameters {
  std::uint64_t data_offset = 0;
  ImageGeometry geometry;
  std::uint64_t pixel_bytes = 0;
  std::uint64_t data_end = 0;
};

ImageParameters image_parameters(std::uint8_t method, std::span<const std::uint8_t> record, std::uint64_t size) {
  if (record.size() != kImageParamsSize) throw invalid_data("invalid image parameters");
  ImageParameters image;
  image.data_offset = field_le(record, 0, 8);
  ImageGeometry& geometry = image.geometry;
  geometry.width = static_cast<std::uint32_t>(field_le(record, 8, 4));
  geometry.height = static_cast<std::uint32_t>(field_le(record, 12, 4));
  geometry.bits_per_pixel = record[16];
  geometry.row_stride = static_cast<std::uint32_t>(field_le(record, 17, 4));
  // Two 32-bit values multiplied in 64 bits cannot overflow.
  image.pixel_bytes = std::uint64_t{geometry.row_stride} * geometry.height;
  const bool depth_ok = geometry.bits_per_pixel == 8 || geometry.bits_per_pixel == 24 || geometry.bits_per_pixel == 32;
  const auto end = end_of(image.data_offset, geometry.row_stride, geometry.height);
  // The stride must hold a full row of pixels. Width 3 at 24 bits needs at least 9 bytes.
  if (!depth_ok || geometry.row_stride < std::uint64_t{geometry.width} * geometry.pixel_bytes() ||
      image.pixel_bytes > kMaxPixelBytes || geometry.width == 0 || geometry.height == 0 || method != kImageMethodMed ||
      !end || *end > size) {
    throw invalid_data("invalid image parameters");
  }
  image.data_end = *end;
  return image;
}

// Grows with the bytes that really arrive, so a record's claim alone allocates nothing.
std::vector<std::uint8_t> read_pixel_array(ByteReader& payload, std::uint64_t count) {
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < count) {
    // Each round asks for the lesser of what remains and 1 MiB, so memory runs at most one piece
    // ahead of the bytes read.
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count - bytes.size(), kPixelPiece));
    const std::size_t at = bytes.size();
    bytes.resize(at + piece);
    read_exact(payload, std::span(bytes).subspan(at));
  }
  return bytes;
}

void restore_image(std::uint8_t method, std::span<const std::uint8_t> record, std::uint64_t size, ByteReader& payload,
                   ByteWriter& out) {
  const ImageParameters image = image_parameters(method, record, size);
  copy_unchanged(payload, out, image.data_offset);
  // The whole array is read first, since image_filter_decode takes exactly height x row_stride
  // bytes at once.
  out.write(image_filter_decode(read_pixel_array(payload, image.pixel_bytes), image.geometry));
  // image_parameters ensured data_end <= size, so this count cannot underflow.
  copy_unchanged(payload, out, size - image.data_end);
}

}  // namespace

void restore_media_entry(FilterClass filter_class, std::uint8_t method, std::span<const std::uint8_t> parameters,
                         std::uint64_t size, ByteReader& payload, ByteWriter& out) {
  switch (filter_class) {
    case FilterClass::audio:
      restore_audio(method, parameters, size, payload, out);
      return;
    case FilterClass::image:
      restore_image(method, parameters, size, payload, out);
      return;
    // Deflate is a known class but no media filter, so it ends in the same error as an unknown
    // value.
    case FilterClass::deflate:
      break;
  }
  throw invalid_data("unknown media filter (archive made by a newer dorvex?)");
}

}  // namespace dorvex
