/*
 * Packs detected audio or image facts into the fixed little-endian record stored after a filter
 * header. media_restore reads it back at the same offsets with field_le.
 */
#include "media/media_params.h"

#include <span>

namespace dorvex {
namespace {

// Writes the low out.size() bytes of value, least significant first, and drops any higher bytes.
void put_le(std::span<std::uint8_t> out, std::uint64_t value) {
  for (auto& byte : out) {
    byte = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

std::array<std::uint8_t, kAudioParamsSize> media_params_record(const AudioInfo& audio) {
  std::array<std::uint8_t, kAudioParamsSize> record{};
  const std::span out(record);
  put_le(out.subspan(0, 8), audio.data_offset);
  put_le(out.subspan(8, 8), audio.frame_count);
  record[16] = audio.format.channels;
  record[17] = audio.format.bits_per_sample;
  // Bit 0 is big-endian and bit 1 is signed, so signed big-endian samples give 3.
  record[18] = static_cast<std::uint8_t>((audio.format.big_endian ? 1 : 0) | (audio.format.signed_samples ? 2 : 0));
  return record;
}

std::array<std::uint8_t, kImageParamsSize> media_params_record(const ImageInfo& image) {
  std::array<std::uint8_t, kImageParamsSize> record{};
  const std::span out(record);
  // Width, height, depth and stride follow in the order media_restore's image_parameters reads
  // them.
  put_le(out.subspan(0, 8), image.data_offset);
  put_le(out.subspan(8, 4), image.geometry.width);
  put_le(out.subspan(12, 4), image.geometry.height);
  record[16] = image.geometry.bits_per_pixel;
  put_le(out.subspan(17, 4), image.geometry.row_stride);
  return record;
}

}  // namespace dorvex
