// Writes Deflate blocks back to bits exactly as their records say: a dynamic block's header is written as
// transmitted, not recomputed, so a block read from a stream is written back to the same bits.
//
// Fields outside their Deflate ranges (hostile rebuild data) throw InternalCheckFailure.
#pragma once

#include <span>

#include "deflate/bit_writer.h"
#include "deflate/deflate_block.h"
#include "deflate/huffman_encoding.h"

namespace deflate_rebuild {

// Appends one block; a final block is padded to a whole byte, any other leaves its last bits pending.
void write_deflate_block(DeflateBitWriter& writer, const DeflateBlock& block);

// Appends the tokens and the end-of-block code.
void write_tokens(DeflateBitWriter& writer, std::span<const DeflateToken> tokens, const HuffmanEncoding& encoding);

}  // namespace deflate_rebuild
