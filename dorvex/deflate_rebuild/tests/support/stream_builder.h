// Hand-made Deflate streams for the reader and writer tests: blocks written by the library's writer, and
// raw symbols the writer would never produce.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "deflate/bit_writer.h"
#include "deflate/deflate_block.h"

namespace deflate_rebuild::testing {

std::vector<DeflateToken> literals(std::string_view text);
DeflateToken reference(std::uint32_t length, std::uint16_t dist);

DeflateBlock fixed_block(std::vector<DeflateToken> tokens, bool last);
DeflateBlock stored_block(std::string_view bytes, bool last);

// A dynamic block whose header sends every length as its own code-0 run, under a complete code-length code
// that can also send 16, 17 and 18 runs.
DeflateBlock dynamic_block(const std::vector<std::uint8_t>& literal_lengths,
                           const std::vector<std::uint8_t>& distance_lengths, std::vector<DeflateToken> tokens,
                           bool last);
// The code-length code of dynamic_block: symbols 0 to 12 of length 4, 13 to 18 of length 5.
DynamicHeader header_with_runs(std::uint16_t num_literals, std::uint8_t num_dist, std::vector<CodeLengthRun> runs);

// A complete literal/length code over 257 symbols: 0 to 254 of length 8, 255 and 256 of length 9.
std::vector<std::uint8_t> complete_literal_lengths();

// Raw symbols under the fixed code, including the ones no valid stream holds.
void put_fixed_literal_length(DeflateBitWriter& writer, int symbol);
void put_fixed_distance(DeflateBitWriter& writer, int symbol);

std::vector<std::uint8_t> write_blocks(const std::vector<DeflateBlock>& blocks);
std::vector<std::uint8_t> bytes_of(std::string_view text);

}  // namespace deflate_rebuild::testing
