// Code lengths from symbol counts, limited to a maximum length, with the compressor's exact tie-breaks:
// predicted trees are only as good as this replay of its Huffman construction.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace deflate_rebuild {

// One length per symbol up to the last symbol with a nonzero count; with fewer than two such symbols, the
// lengths of a two-symbol code. The limited lengths are a prediction: they may describe an over-subscribed
// code.
std::vector<std::uint8_t> calc_huffman_bit_lengths(std::span<const std::uint16_t> counts, int max_bits);

}  // namespace deflate_rebuild
