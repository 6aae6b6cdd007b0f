/*
 * Builds Deflate streams by hand for tests: tokens and literal runs, fixed, stored and dynamic
 * blocks, and single fixed-code symbols written straight to a bit writer. write_blocks turns a
 * list of blocks into padded bytes.
 */
#include "support/stream_builder.h"

#include "deflate/deflate_constants.h"
#include "deflate/deflate_writer.h"
#include "deflate/huffman_encoding.h"

namespace deflate_rebuild::testing {

std::vector<DeflateToken> literals(std::string_view text) {
  std::vector<DeflateToken> tokens;
  for (const char c : text) tokens.push_back(DeflateToken::literal(static_cast<std::uint8_t>(c)));
  return tokens;
}

DeflateToken reference(std::uint32_t length, std::uint16_t dist) {
  // The length is stored minus 3, so match lengths 3 to 258 fit in the byte.
  return DeflateToken::reference({static_cast<std::uint8_t>(length - 3), dist});
}

DeflateBlock fixed_block(std::vector<DeflateToken> tokens, bool last) { return {FixedBlock{std::move(tokens)}, last}; }

DeflateBlock stored_block(std::string_view bytes, bool last) {
  return {StoredBlock{std::vector<std::uint8_t>(bytes.begin(), bytes.end())}, last};
}

DynamicHeader header_with_runs(std::uint16_t num_literals, std::uint8_t num_dist, std::vector<CodeLengthRun> runs) {
  DynamicHeader header;
  header.runs = std::move(runs);
  header.num_literals = num_literals;
  header.num_dist = num_dist;
  header.num_code_lengths = 19;
  // Thirteen 4-bit and six 5-bit lengths fill the code exactly: 13/16 + 6/32 = 1.
  for (int symbol = 0; symbol < 19; ++symbol) header.code_length_lengths[symbol] = symbol <= 12 ? 4 : 5;
  return header;
}

DeflateBlock dynamic_block(const std::vector<std::uint8_t>& literal_lengths,
                           const std::vector<std::uint8_t>& distance_lengths, std::vector<DeflateToken> tokens,
                           bool last) {
  std::vector<CodeLengthRun> runs;
  // Every code length gets its own run, literals first and distances after, matching num_literals
  // and num_dist.
  for (const auto length : literal_lengths) runs.push_back({0, length});
  for (const auto length : distance_lengths) runs.push_back({0, length});
  DynamicBlock block{std::move(tokens),
                     header_with_runs(static_cast<std::uint16_t>(literal_lengths.size()),
                                      static_cast<std::uint8_t>(distance_lengths.size()), std::move(runs))};
  return {std::move(block), last};
}

std::vector<std::uint8_t> complete_literal_lengths() {
  // 255 codes of 8 bits and two of 9 bits sum to 255/256 + 2/512 = 1, a complete code over 257
  // symbols.
  std::vector<std::uint8_t> lengths(257, 8);
  lengths[255] = 9;
  lengths[256] = 9;
  return lengths;
}

void put_fixed_literal_length(DeflateBitWriter& writer, int symbol) {
  constexpr FixedCodeLengths fixed = fixed_code_lengths();
  // The code table is rebuilt on each call, and the code is written with the symbol's fixed
  // length.
  const auto codes = huffman_encode_table(fixed.literal_length);
  writer.put_bits(codes[symbol], fixed.literal_length[symbol]);
}

void put_fixed_distance(DeflateBitWriter& writer, int symbol) {
  constexpr FixedCodeLengths fixed = fixed_code_lengths();
  const auto codes = huffman_encode_table(fixed.distance);
  writer.put_bits(codes[symbol], fixed.distance[symbol]);
}

std::vector<std::uint8_t> write_blocks(const std::vector<DeflateBlock>& blocks) {
  DeflateBitWriter writer;
  for (const auto& block : blocks) write_deflate_block(writer, block);
  // Padding flushes the last partial byte, so all of the final block's bits reach the output.
  writer.pad_to_byte();
  return writer.take_output();
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace deflate_rebuild::testing
