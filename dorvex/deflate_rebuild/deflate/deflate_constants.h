// The fixed tables of the Deflate format (RFC 1951): length and distance codes, the transmission order of
// the code-length code, and the fixed Huffman code.
#pragma once

#include <array>
#include <cstdint>

namespace deflate_rebuild {

inline constexpr int literal_length_symbols = 288;
inline constexpr int distance_symbols = 32;
inline constexpr int code_length_symbols = 19;
inline constexpr int end_of_block = 256;
inline constexpr int first_length_symbol = 257;
inline constexpr int max_code_bits = 15;
inline constexpr int max_code_length_code_bits = 7;

// Indexed by length code 0..28 (symbol 257 + code).
inline constexpr std::array<std::uint16_t, 29> length_base{
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> length_extra_bits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Indexed by distance code 0..29.
inline constexpr std::array<std::uint16_t, 30> distance_base{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> distance_extra_bits{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Each code's range ends where the next one begins (258 has a code of its own).
constexpr bool code_ranges_are_contiguous() {
  for (std::size_t c = 0; c + 2 < length_base.size(); ++c) {
    if (length_base[c] + (1 << length_extra_bits[c]) != length_base[c + 1]) return false;
  }
  for (std::size_t c = 0; c + 1 < distance_base.size(); ++c) {
    if (distance_base[c] + (1 << distance_extra_bits[c]) != distance_base[c + 1]) return false;
  }
  return distance_base.back() + (1 << distance_extra_bits.back()) == 32769;
}
static_assert(code_ranges_are_contiguous());

// The order in which a dynamic header transmits the lengths of the code-length code.
inline constexpr std::array<std::uint8_t, code_length_symbols> code_length_order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

struct FixedCodeLengths {
  std::array<std::uint8_t, literal_length_symbols> literal_length;
  std::array<std::uint8_t, distance_symbols> distance;
};

constexpr FixedCodeLengths fixed_code_lengths() {
  FixedCodeLengths lengths{};
  for (int s = 0; s < literal_length_symbols; ++s)
    lengths.literal_length[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  lengths.distance.fill(5);
  return lengths;
}

}  // namespace deflate_rebuild
