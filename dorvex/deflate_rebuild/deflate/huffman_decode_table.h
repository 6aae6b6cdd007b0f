// The decoding side of a canonical Huffman code: a code tree laid out level by level, and a 256-entry table
// that resolves the first 8 bits in one step.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "deflate/bit_reader.h"

namespace deflate_rebuild {

class HuffmanDecodeTable {
 public:
  // Only complete codes are accepted (RFC 1951 allows a single distance code; this reader refuses it);
  // anything else throws InvalidDeflate "Invalid Huffman code lengths".
  static HuffmanDecodeTable build(std::span<const std::uint8_t> lengths);

  // Decodes one symbol; throws ShortRead when the input ends inside it.
  int decode_symbol(DeflateBitReader& reader) const;

 private:
  struct Shortcut {
    std::uint8_t bits;  // consumed, 1..8
    std::int16_t entry;
  };

  int root() const { return static_cast<int>(nodes_.size()) - 2; }

  // A negative entry is a leaf holding ~symbol; a non-negative one indexes a pair one level deeper, whose
  // first entry is taken on a 0 bit.
  std::vector<std::int16_t> nodes_;
  std::array<Shortcut, 256> shortcuts_{};
};

}  // namespace deflate_rebuild
