// Integer fields of file headers, read from byte spans that the caller has checked to be long enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dorvex {

inline std::uint64_t field_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

inline std::uint64_t field_be(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

inline bool has_tag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (bytes[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

}  // namespace dorvex
