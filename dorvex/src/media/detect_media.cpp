/*
 * Sends a file to the format check that its first 12 bytes name, and falls back to the MOD check,
 * whose signature lies deeper in the file. Files under 8192 bytes are never read. pcm_layout turns
 * the WAV and AIFF fields into AudioInfo when the channels and bits are ones that are handled.
 */
#include "media/detect_media.h"

#include <array>

#include "media/byte_fields.h"
#include "media/detect_steps.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kSmallestMediaFile = 8192;
constexpr std::uint64_t kSmallestAudioData = 4096;

MediaInfo detect_by_signature(SeekableFile& file, std::uint64_t size) {
  std::array<std::uint8_t, 12> head{};
  if (!read_exact_at(file, 0, head)) return NoMedia{};
  if (has_tag(head, 0, "RIFF") && has_tag(head, 8, "WAVE")) return walk_wav_chunks(file, size);
  if (has_tag(head, 0, "FORM") && has_tag(head, 8, "AIFF")) return walk_aiff_chunks(file, size, false);
  if (has_tag(head, 0, "FORM") && has_tag(head, 8, "AIFC")) return walk_aiff_chunks(file, size, true);
  if (has_tag(head, 0, "BM")) return check_bmp(file, size);
  // Anything else may still be a module, since its tag lies at offset 1080, outside these 12
  // bytes.
  return check_mod(file, size);
}

}  // namespace

MediaInfo detect_media(SeekableFile& file, std::uint64_t size) {
  if (size < kSmallestMediaFile) return NoMedia{};
  const MediaInfo found = detect_by_signature(file, size);
  // The checks seek and read wherever they need, so the file is rewound even when nothing was
  // found.
  if (!file.seek(0)) return NoMedia{};
  return found;
}

MediaInfo pcm_layout(MediaContainer container, std::uint64_t data_offset, std::uint64_t data_length,
                     std::uint16_t channels, std::uint16_t bits_per_sample, bool big_endian, bool signed_samples) {
  if (channels < 1 || channels > 8) return NoMedia{};
  if (bits_per_sample != 8 && bits_per_sample != 16 && bits_per_sample != 24 && bits_per_sample != 32) {
    return NoMedia{};
  }
  const PcmFormat format{static_cast<std::uint8_t>(channels), static_cast<std::uint8_t>(bits_per_sample), big_endian,
                         signed_samples};
  const std::uint64_t frame_count = data_length / format.frame_bytes();
  // Only whole frames count: a trailing partial frame is dropped before the 4096-byte minimum is
  // checked.
  if (frame_count * format.frame_bytes() < kSmallestAudioData) return NoMedia{};
  return AudioInfo{data_offset, frame_count, format, container};
}

}  // namespace dorvex
