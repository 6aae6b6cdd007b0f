// The hash functions of the match finders a Deflate stream may have come from.
//
// Each maps the first 3 or 4 bytes at a plain-text position to the index of a chain head. Reconstruction data
// counts entries on chains built with these functions, so their values, down to the random table, are part
// of the stored format. Callers guarantee that as many bytes as the function reads are available.
#pragma once

#include <cstdint>
#include <span>

namespace deflate_rebuild {

struct HashAlgorithm {
  enum class Kind : std::uint8_t {
    None = 0,
    ShiftXor = 1,
    Hash12Bit = 2,
    Mul4Byte = 3,
    Mul4ByteDual = 4,
    Golden4Byte = 5,
    RandomTable = 6,
    Crc32c = 7,
  };
  Kind kind = Kind::None;
  std::uint16_t mask = 0;   // ShiftXor only
  std::uint32_t shift = 0;  // ShiftXor only

  bool operator==(const HashAlgorithm&) const = default;
};

// ((((b0 << s) ^ b1) << s) ^ b2) & mask with s = shift mod 16.
std::uint16_t hash_shift_xor(std::span<const std::uint8_t, 3> bytes, std::uint16_t mask, std::uint32_t shift);
// (((b1 & 0x0F) << 8) | b0) ^ (b2 >> 1), below 4096.
std::uint16_t hash_12bit(std::span<const std::uint8_t, 3> bytes);
// (u32le * 0x1E35A7BD) >> 16; also the primary hash of Mul4ByteDual.
std::uint16_t hash_mul_4byte(std::span<const std::uint8_t, 4> bytes);
// The secondary 3-byte hash of Mul4ByteDual, below 32768.
std::uint16_t hash_mul_3byte(std::span<const std::uint8_t, 3> bytes);
// (u32le * 0x9E3779B1) >> 16.
std::uint16_t hash_golden_4byte(std::span<const std::uint8_t, 4> bytes);
// R0[b0] ^ R1[b1] ^ R2[b2], below 32768.
std::uint16_t hash_random_table(std::span<const std::uint8_t, 3> bytes);
// Low 16 bits of the CRC-32C register over the four bytes, from 0 and without a final inversion.
std::uint16_t hash_crc32c(std::span<const std::uint8_t, 4> bytes);

// The 768 values of R0, R1 and R2, one table after the other, each below 32768.
std::span<const std::uint16_t, 768> random_hash_table();

}  // namespace deflate_rebuild
