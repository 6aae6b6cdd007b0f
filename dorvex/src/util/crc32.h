// The CRC-32 of zlib and IEEE 802.3 over an entry's content, computed piece by piece.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>

namespace dorvex {

class Crc32 {
 public:
  void update(std::span<const std::uint8_t> bytes) {
    // zlib takes at most a uInt per call
    while (!bytes.empty()) {
      const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
      value_ = static_cast<std::uint32_t>(::crc32(value_, bytes.data(), static_cast<uInt>(piece)));
      bytes = bytes.subspan(piece);
    }
  }
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_ = 0;
};

}  // namespace dorvex
