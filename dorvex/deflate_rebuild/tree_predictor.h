// Predicts the Huffman header of a dynamic block from the block's own symbol counts, the way the compressor
// built it: code lengths, the runs that transmit them, and the code-length code. The analysis records the
// differences to the real header as corrections; the rebuild turns corrections back into the header.
#pragma once

#include <array>
#include <cstdint>

#include "cabac_codec.h"
#include "correction_buffer.h"
#include "deflate/deflate_block.h"

namespace deflate_rebuild {

// The symbol counts of one block's tokens, end-of-block included. Counts saturate at 65535, so blocks longer
// than any real compressor writes still predict deterministically.
class SymbolCounts {
 public:
  SymbolCounts() { literal_length_[256] = 1; }

  void count(const DeflateToken& token);

  const std::array<std::uint16_t, 316>& literal_length() const { return literal_length_; }
  const std::array<std::uint16_t, 30>& distance() const { return distance_; }

 private:
  std::array<std::uint16_t, 316> literal_length_{};
  std::array<std::uint16_t, 30> distance_{};
};

// Analysis side: pushes the corrections that turn the prediction into `real`. Fails with InvalidDeflate
// "Reconstruction failed" when the runs go on after all lengths are covered.
void predict_tree(const SymbolCounts& counts, const DynamicHeader& real, CorrectionBuffer& buffer);

// Rebuild side: the header the prediction and the decoder's corrections describe. A run code other than 0,
// 16, 17 or 18 fails with RecompressFailed "Reconstruction failed"; any other field outside its Deflate range
// throws InternalCheckFailure (damaged data).
DynamicHeader repredict_tree(const SymbolCounts& counts, RangeDecoder& decoder);

}  // namespace deflate_rebuild
