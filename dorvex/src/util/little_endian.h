// Little-endian fields of the .dvx format (and the few big-endian ones of the encryption layer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dorvex {

// Appends sizeof(T) bytes, lowest first; for example, uint16 0x1234 appends 0x34 and then 0x12.
template <typename T>
void append_le(std::vector<std::uint8_t>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

template <typename T>
T load_le(std::span<const std::uint8_t> bytes) {
  T value = 0;
  // Reads the first sizeof(T) bytes, lowest first, and bytes must hold that many. Casting each
  // byte to T before shifting keeps the shift in T's width rather than int's.
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
  return value;
}

inline void store_be32(std::span<std::uint8_t, 4> out, std::uint32_t value) {
  // Highest byte first: 0x01020304 is stored as 01 02 03 04.
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

inline std::uint32_t load_be32(std::span<const std::uint8_t, 4> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace dorvex
