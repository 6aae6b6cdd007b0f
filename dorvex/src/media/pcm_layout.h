// The byte layout of one stored PCM sample as compile-time constants, so that the per-sample loops of the PCM
// conversions are built once for each layout instead of deciding the size and byte order at every byte.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "media/media_info.h"

namespace dorvex {

template <unsigned kSize, bool kBigEndian>
struct SampleLayout {
  static constexpr unsigned size = kSize;

  // The stored value: the sample's bytes as an unsigned integer in the file's byte order.
  static std::uint32_t load(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < kSize; ++i) value = (value << 8) | bytes[kBigEndian ? i : kSize - 1 - i];
    return value;
  }

  // The low kSize bytes of `value` in the file's byte order.
  static void store(std::uint64_t value, std::uint8_t* out) {
    for (unsigned i = 0; i < kSize; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * (kBigEndian ? kSize - 1 - i : i)));
  }
};

// Calls `work` with the SampleLayout of a supported format (std::invalid_argument for any other).
template <typename Work>
void with_sample_layout(const PcmFormat& format, Work&& work) {
  if (!format.supported()) throw std::invalid_argument("unsupported PCM format");
  const bool big = format.big_endian;
  switch (format.sample_bytes()) {
    case 1:
      return work(SampleLayout<1, false>{});
    case 2:
      return big ? work(SampleLayout<2, true>{}) : work(SampleLayout<2, false>{});
    case 3:
      return big ? work(SampleLayout<3, true>{}) : work(SampleLayout<3, false>{});
    default:
      return big ? work(SampleLayout<4, true>{}) : work(SampleLayout<4, false>{});
  }
}

}  // namespace dorvex
