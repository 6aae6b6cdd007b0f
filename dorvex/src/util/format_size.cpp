/*
 * Formats a byte count with one decimal place in units of 1024.
 */
#include "util/format_size.h"

#include <array>
#include <cstdio>

namespace dorvex {

std::string format_size(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr std::array<const char*, 4> kUnits = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // TiB is the largest unit, so larger counts keep growing in it: 2^60 bytes gives "1048576.0
  // TiB", while 1536 stops at once as "1.5 KiB".
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
  return text.data();
}

}  // namespace dorvex
