// Parses a raw Deflate stream (RFC 1951) into its blocks, appending the decoded bytes to a PlainText.
//
// Stricter than RFC 1951 where a rebuild needs it: a single-symbol or incomplete code, length 258 from a
// symbol other than 285, and nonzero padding bits are refused. Errors are VellomarErrorInternal values.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "block_hook.h"
#include "deflate/bit_reader.h"
#include "deflate/deflate_block.h"
#include "deflate/huffman_decode_table.h"
#include "vellomar_input.h"

namespace deflate_rebuild {

struct DeflateStreamRead {
  std::vector<DeflateBlock> blocks;
  bool final_block_reached = false;
  bool plain_limit_reached = false;  // the blocks stop where the next one would have passed the limit
  std::uint64_t consumed = 0;  // input bytes the blocks occupy
};

// Decodes one Huffman-coded body up to and including its end-of-block symbol. Fails with PlainTextLimit
// when, before a symbol, the stream's own plain text is already longer than `limit`.
void read_deflate_block(const HuffmanDecodeTable& literal_length, const HuffmanDecodeTable& distance,
                        std::vector<DeflateToken>& tokens, PlainText& plain, DeflateBitReader& reader,
                        std::uint64_t limit);

// Reads blocks until the final one and its padding bits have been checked. When the input ends, or the
// limit is exceeded, after at least one complete block, the complete blocks are the result: the final block
// is reported missing, the plain text is cut back to them, and `consumed` counts only the bytes they fill
// entirely.
DeflateStreamRead read_deflate_stream(std::span<const std::uint8_t> input, PlainText& plain, std::uint64_t limit,
                                      const BlockHook& after_each_block = {});

}  // namespace deflate_rebuild
