/*
 * Builds a decoding tree for a canonical Huffman code from its code lengths and decodes symbols
 * with it. build rejects any lengths that do not form a complete code and lays the tree out level
 * by level, deepest codes first. It also records, for each 8-bit value, where the walk from the
 * root stops. decode_symbol starts from that record and finishes longer codes bit by bit.
 */
#include "deflate/huffman_decode_table.h"

#include "deflate/deflate_constants.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

[[noreturn]] void throw_invalid_lengths(const SourcePlace& place = SourcePlace::current()) {
  throw vellomar_error(ExitCode::InvalidDeflate, "Invalid Huffman code lengths", place);
}

}  // namespace

HuffmanDecodeTable HuffmanDecodeTable::build(std::span<const std::uint8_t> lengths) {
  if (lengths.empty()) throw_invalid_lengths();
  std::array<int, max_code_bits + 1> count{};
  int longest = 0;
  for (const auto length : lengths) {
    if (length > max_code_bits) throw_invalid_lengths();
    ++count[length];
    longest = std::max<int>(longest, length);
  }
  // Complete codes only: the free slots left at each length must be used up exactly by length 15.
  int free_slots = 2 - count[1];
  for (int length = 2; length < max_code_bits; ++length) {
    if (free_slots < 0) throw_invalid_lengths();
    free_slots = 2 * free_slots - count[length];
  }
  // Example: lengths {1, 2, 3, 3} leave 1, 1 and then 0 free slots, and 0 stays 0 up to length 15,
  // so the code passes. All-zero lengths double to 2^14 free slots and are refused.
  if (free_slots < 0 || 2 * free_slots != count[max_code_bits]) throw_invalid_lengths();

  HuffmanDecodeTable table;
  const int used = static_cast<int>(lengths.size()) - count[0];
  table.nodes_.resize(2 * static_cast<std::size_t>(used) - 2);
  std::size_t written = 0;
  std::size_t deeper_start = 0;
  std::size_t deeper_count = 0;
  // Each level writes its leaves in symbol order, then one pair index per pair of the deeper
  // level. Because leaves come first, a 0 bit picking a pair's first entry follows the canonical
  // code order.
  for (int length = longest; length >= 1; --length) {
    const std::size_t level_start = written;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] == length) table.nodes_[written++] = static_cast<std::int16_t>(~static_cast<int>(symbol));
    }
    for (std::size_t pair = 0; pair < deeper_count / 2; ++pair) {
      table.nodes_[written++] = static_cast<std::int16_t>(deeper_start + 2 * pair);
    }
    deeper_start = level_start;
    deeper_count = written - level_start;
  }

  for (int bits = 0; bits < 256; ++bits) {
    int entry = table.root();
    int used_bits = 0;
    while (used_bits < 8 && entry >= 0) entry = table.nodes_[entry + ((bits >> used_bits++) & 1)];
    table.shortcuts_[bits] = {static_cast<std::uint8_t>(used_bits), static_cast<std::int16_t>(entry)};
  }
  return table;
}

int HuffmanDecodeTable::decode_symbol(DeflateBitReader& reader) const {
  int entry = root();
  // With fewer than eight bits buffered, the walk goes bit by bit, so it reads only as many bits
  // as the code needs.
  if (reader.buffered_bits() >= 8) {
    const Shortcut& shortcut = shortcuts_[reader.peek() & 0xFF];
    reader.consume(shortcut.bits);
    entry = shortcut.entry;
  }
  while (entry >= 0) entry = nodes_[entry + reader.next_bit()];
  return ~entry;
}

}  // namespace deflate_rebuild
