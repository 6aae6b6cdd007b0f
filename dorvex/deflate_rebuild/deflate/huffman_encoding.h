// The encoding side of canonical Huffman codes: the codes of one block, bit-reversed into writing order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "deflate/deflate_block.h"

namespace deflate_rebuild {

// Symbols 286, 287 and distance symbols 30, 31 never occur in tokens, so the tables stop before them.
inline constexpr int encoded_literal_symbols = 287;
inline constexpr int encoded_distance_symbols = 30;

struct HuffmanEncoding {
  std::array<std::uint16_t, encoded_literal_symbols> lit_codes{};
  std::array<std::uint8_t, encoded_literal_symbols> lit_lengths{};
  std::array<std::uint16_t, encoded_distance_symbols> dist_codes{};
  std::array<std::uint8_t, encoded_distance_symbols> dist_lengths{};

  // Longer length lists are cut, shorter ones padded with unused symbols.
  static HuffmanEncoding from_lengths(std::span<const std::uint8_t> literal_length,
                                      std::span<const std::uint8_t> distance);
};

// The canonical code of RFC 1951 for each symbol, bit-reversed over its length; 0 for unused symbols.
std::vector<std::uint16_t> huffman_encode_table(std::span<const std::uint8_t> lengths);

HuffmanEncoding fixed_huffman_encoding();

}  // namespace deflate_rebuild
