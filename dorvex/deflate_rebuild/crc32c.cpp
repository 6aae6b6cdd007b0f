/*
 * Builds the byte-wise CRC-32C table at compile time and runs the reflected register over a span
 * with it.
 */
#include "crc32c.h"

#include <array>

namespace deflate_rebuild {
namespace {

constexpr std::array<std::uint32_t, 256> make_crc32c_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    // Each entry shifts its byte through eight reflected steps, XORing in the polynomial whenever
    // a 1 bit leaves.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0x82F63B78u : 0u);
    table[i] = crc;
  }
  return table;
}

constexpr auto crc32c_table = make_crc32c_table();

}  // namespace

std::uint32_t crc32c_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (const auto b : bytes) crc = crc32c_table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace deflate_rebuild
