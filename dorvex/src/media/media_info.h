// What media detection finds in a file, and the filter classes and methods that store such files.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace dorvex {

enum class MediaContainer : std::uint8_t { wav = 0, aiff = 1, mod = 2, bmp = 3 };

// "WAV", "AIFF", "MOD" or "BMP", as the writer's status line shows it.
std::string_view media_container_name(MediaContainer container);

// How PCM samples are stored: frames one after another, each one sample per channel in channel order.
struct PcmFormat {
  std::uint8_t channels = 0;         // 1..8
  std::uint8_t bits_per_sample = 0;  // 8, 16, 24 or 32
  bool big_endian = false;
  bool signed_samples = false;  // matters for 8-bit samples only

  unsigned sample_bytes() const { return bits_per_sample / 8u; }
  unsigned frame_bytes() const { return sample_bytes() * channels; }
  // 1 to 8 channels of 8, 16, 24 or 32 bits: what the filters and the codec handle.
  bool supported() const {
    return channels >= 1 && channels <= 8 && bits_per_sample % 8 == 0 && bits_per_sample >= 8 &&
           bits_per_sample <= 32;
  }
  bool operator==(const PcmFormat&) const = default;
};

struct AudioInfo {
  std::uint64_t data_offset = 0;  // file offset of the first frame
  std::uint64_t frame_count = 0;  // whole frames only
  PcmFormat format;
  MediaContainer container = MediaContainer::wav;
  bool operator==(const AudioInfo&) const = default;
};

// A BMP pixel array: `height` rows of `row_stride` bytes, of which the first width * bits_per_pixel / 8 are
// pixels and the rest row padding.
struct ImageGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t row_stride = 0;
  std::uint8_t bits_per_pixel = 0;  // 8, 24 or 32

  unsigned pixel_bytes() const { return bits_per_pixel / 8u; }
  bool operator==(const ImageGeometry&) const = default;
};

struct ImageInfo {
  std::uint64_t data_offset = 0;  // the pixel-array offset
  ImageGeometry geometry;
  MediaContainer container = MediaContainer::bmp;
  bool operator==(const ImageInfo&) const = default;
};

struct NoMedia {
  bool operator==(const NoMedia&) const = default;
};

using MediaInfo = std::variant<NoMedia, AudioInfo, ImageInfo>;

enum class FilterClass : std::uint8_t { audio = 1, image = 2, deflate = 3 };

inline constexpr std::uint8_t kAudioMethodNac = 1;
inline constexpr std::uint8_t kAudioMethodShuffle = 2;
inline constexpr std::uint8_t kAudioMethodShuffleDelta = 3;
inline constexpr std::uint8_t kImageMethodMed = 1;

// "NAC", "Shuffle", "Shuf+Delta" or "MED"; empty for a class and method that are not a media filter.
std::string_view media_method_name(FilterClass filter_class, std::uint8_t method);

}  // namespace dorvex
