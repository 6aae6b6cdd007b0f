// Deterministic inputs for the PPMd tests: varied English-like text and the coders run over whole buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ppmd/ppmd_stream.h"

namespace dorvex::testing {

// Words, numbers, punctuation and line breaks drawn from a seeded generator: enough variety that the model
// keeps growing, so a small model memory runs out again and again.
std::vector<std::uint8_t> varied_text(std::size_t size, std::uint64_t seed);

std::vector<std::uint8_t> ppmd_encode_all(const PpmdParams& params, std::span<const std::uint8_t> plain);
// Decodes to the end symbol, in pieces of piece_size bytes.
std::vector<std::uint8_t> ppmd_decode_all(const PpmdParams& params, std::span<const std::uint8_t> packed,
                                          std::size_t piece_size = 65536);

}  // namespace dorvex::testing
