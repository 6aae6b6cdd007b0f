/*
 * Computes the match-finder hashes from 3 or 4 bytes by arithmetic, except two that use the shared
 * random table or the CRC-32C routine.
 */
#include "hash_algorithm.h"

#include "crc32c.h"

namespace deflate_rebuild {
namespace {

std::uint32_t u32le(std::span<const std::uint8_t, 4> b) {
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

}  // namespace

std::uint16_t hash_shift_xor(std::span<const std::uint8_t, 3> b, std::uint16_t mask, std::uint32_t shift) {
  const std::uint32_t s = shift % 16;
  // Built in 32 bits and then masked, so the mask alone bounds the result; 0x7FFF keeps 15 bits.
  return static_cast<std::uint16_t>((((((std::uint32_t{b[0]} << s) ^ b[1]) << s) ^ b[2])) & mask);
}

std::uint16_t hash_12bit(std::span<const std::uint8_t, 3> b) {
  return static_cast<std::uint16_t>((((b[1] & 0x0Fu) << 8) | b[0]) ^ (b[2] >> 1));
}

std::uint16_t hash_mul_4byte(std::span<const std::uint8_t, 4> b) {
  // The product wraps mod 2^32 and its top 16 bits are kept; hash_mul_3byte shifts by 17 to keep
  // 15.
  return static_cast<std::uint16_t>((u32le(b) * 0x1E35A7BDu) >> 16);
}

std::uint16_t hash_mul_3byte(std::span<const std::uint8_t, 3> b) {
  const std::uint32_t value = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16;
  return static_cast<std::uint16_t>((value * 0x1E35A7BDu) >> 17);
}

std::uint16_t hash_golden_4byte(std::span<const std::uint8_t, 4> b) {
  return static_cast<std::uint16_t>((u32le(b) * 0x9E3779B1u) >> 16);
}

std::uint16_t hash_random_table(std::span<const std::uint8_t, 3> b) {
  const auto table = random_hash_table();
  // Each byte indexes its own 256-entry third of the 768 values.
  return static_cast<std::uint16_t>(table[b[0]] ^ table[256 + b[1]] ^ table[512 + b[2]]);
}

std::uint16_t hash_crc32c(std::span<const std::uint8_t, 4> b) {
  return static_cast<std::uint16_t>(crc32c_update(0, b));
}

}  // namespace deflate_rebuild
