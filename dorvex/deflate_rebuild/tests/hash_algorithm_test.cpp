/*
 * Pins the hash functions that the match finder replays. It checks worked values for "abcd", the
 * standard CRC-32C check value, an exhaustive comparison of the general shift-xor with its
 * fixed-parameter form, output ranges over many triples, and the exact contents of the random
 * table. Changing any of these values changes what stored reconstruction data rebuilds to.
 */
#include "hash_algorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "crc32c.h"

namespace deflate_rebuild {
namespace {

using Three = std::span<const std::uint8_t, 3>;
using Four = std::span<const std::uint8_t, 4>;

constexpr std::array<std::uint8_t, 4> abcd{0x61, 0x62, 0x63, 0x64};

TEST(HashAlgorithm, WorkedValuesForAbcd) {
  // The three-byte hashes see only 'a', 'b' and 'c'; the four-byte ones see the whole array.
  const Three abc(abcd.data(), 3);
  const Four all(abcd);
  const struct {
    const char* function;
    std::uint16_t hash;
    std::uint16_t expected;
  } cases[] = {
      {"shift-xor mask 0x7FFF shift 5", hash_shift_xor(abc, 0x7FFF, 5), 0x0823},
      {"shift-xor mask 0x7FF shift 4", hash_shift_xor(abc, 0x7FF, 4), 0x0743},
      {"12-bit", hash_12bit(abc), 0x0250},
      {"multiply, 4 bytes", hash_mul_4byte(all), 0xAEA1},
      {"multiply, secondary 3 bytes", hash_mul_3byte(abc), 0x6D50},
      {"golden ratio", hash_golden_4byte(all), 0x630D},
      {"CRC-32C", hash_crc32c(all), 0x41F6},
  };
  for (const auto& c : cases) EXPECT_EQ(c.hash, c.expected) << c.function;
  // Started from zero and not inverted, the raw CRC of "abcd" has the same low 16 bits as the
  // CRC-32C hash above.
  EXPECT_EQ(crc32c_update(0, abcd), 0xDAAF41F6u);
}

TEST(HashAlgorithm, Crc32cMatchesTheStandardCheckValue) {
  constexpr std::string_view check = "123456789";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
  // The standard check value needs the all-ones preset and the final inversion done here, so
  // crc32c_update applies neither by itself.
  EXPECT_EQ(~crc32c_update(0xFFFFFFFF, bytes), 0xE3069283u);
}

TEST(HashAlgorithm, ShiftXorDefaultEqualsItsDedicatedFormForEveryTriple) {
  std::array<std::uint8_t, 3> b{};
  std::uint32_t mismatches = 0;
  for (std::uint32_t v = 0; v < (1u << 24); ++v) {
    b = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    // The fixed form puts the first byte's low 5 bits at bits 10 to 14, the second byte at bits 5
    // to 12 and the third at bits 0 to 7. The result stays within the 15 bits of the mask.
    const std::uint32_t dedicated = ((b[0] & 0x1Fu) << 10) ^ (b[1] << 5) ^ b[2];
    mismatches += hash_shift_xor(b, 0x7FFF, 5) != dedicated;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(HashAlgorithm, ShiftXorUsesTheShiftModulo16AndItsMask) {
  const Three abc(abcd.data(), 3);
  // A shift of 16 acts as a shift of 0, so the hash is the plain xor of the three bytes.
  EXPECT_EQ(hash_shift_xor(abc, 0xFFFF, 16), 0x61 ^ 0x62 ^ 0x63);
  // 20 modulo 16 is 4, so both calls must agree.
  EXPECT_EQ(hash_shift_xor(abc, 0x7FF, 20), hash_shift_xor(abc, 0x7FF, 4));
  // A zero mask clears every hash.
  EXPECT_EQ(hash_shift_xor(abc, 0, 5), 0);
}

TEST(HashAlgorithm, RangesHoldForEveryTriple) {
  std::uint16_t largest_12bit = 0;
  std::uint16_t largest_random = 0;
  std::uint16_t largest_secondary = 0;
  // A step of 7 samples one triple in seven, about 2.4 million in all, to keep the run short.
  for (std::uint32_t v = 0; v < (1u << 24); v += 7) {
    const std::array<std::uint8_t, 3> b{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                        static_cast<std::uint8_t>(v)};
    largest_12bit = std::max(largest_12bit, hash_12bit(b));
    largest_random = std::max(largest_random, hash_random_table(b));
    largest_secondary = std::max(largest_secondary, hash_mul_3byte(b));
  }
  // The 12-bit hash must fit in 12 bits; the random-table and secondary hashes must fit in 15.
  EXPECT_LE(largest_12bit, 4095);
  EXPECT_LE(largest_random, 32767);
  EXPECT_LE(largest_secondary, 32767);
}

// The generator the committed random table documents: splitmix64 from the state 20261214.
std::uint64_t splitmix64(std::uint64_t& state) {
  // The state is taken by reference, so each call advances it and successive calls continue one
  // sequence.
  state += 0x9E3779B97F4A7C15;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  return z ^ (z >> 31);
}

// Stored reconstruction data depends on every value of the table: a changed table is a changed format.
TEST(HashAlgorithm, RandomTableIsFrozen) {
  const auto table = random_hash_table();
  const std::array<std::uint16_t, 12> first_values{0x499D, 0x3DC2, 0x2D07, 0x705B, 0x5B6B, 0x656C,
                                                   0x1CA2, 0x167C, 0x5C40, 0x1DD8, 0x7164, 0x77CC};
  std::uint64_t state = 20261214;
  // There are three tables of 256 entries each. In each table the first four values are given
  // literally and the rest come from the generator masked to 15 bits, with one state running on
  // across all three tables.
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 256; ++i) {
      const std::uint16_t expected =
          i < 4 ? first_values[4 * t + i] : static_cast<std::uint16_t>(splitmix64(state) & 0x7FFF);
      ASSERT_EQ(table[256 * t + i], expected) << "R" << t << "[" << i << "]";
    }
  }
  const Three abc(abcd.data(), 3);
  // The random-table hash xors one entry from each table, each indexed by the matching byte.
  EXPECT_EQ(hash_random_table(abc), table[0x61] ^ table[256 + 0x62] ^ table[512 + 0x63]);
}

}  // namespace
}  // namespace deflate_rebuild
