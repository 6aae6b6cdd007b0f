// The parameter record stored after the filter header of an audio (19 bytes) or image (21 bytes) entry.
// All integers little-endian.
#pragma once

#include <array>
#include <cstdint>

#include "media/media_info.h"

namespace dorvex {

inline constexpr std::size_t kAudioParamsSize = 19;
inline constexpr std::size_t kImageParamsSize = 21;

// data_offset u64, frame_count u64, channels u8, bits_per_sample u8, flags u8 (bit 0 big-endian, bit 1 signed).
std::array<std::uint8_t, kAudioParamsSize> media_params_record(const AudioInfo& audio);
// data_offset u64, width u32, height u32, bits_per_pixel u8, row_stride u32 (unaligned at offset 17).
std::array<std::uint8_t, kImageParamsSize> media_params_record(const ImageInfo& image);

}  // namespace dorvex
