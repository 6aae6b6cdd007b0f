// Rebuilds the exact Deflate bytes of an analysed stream from its plain text and reconstruction record.
//
// Errors: a malformed record throws VellomarErrorInternal with InvalidCompressedWrapper; failures of the
// prediction and the hash chains are VellomarErrorInternal values passed on with a place line; damaged
// reconstruction data that breaks an invariant (a Deflate field out of range, blocks without end after the
// plain text is used up) throws InternalCheckFailure; output beyond the caller's limit throws
// RebuildOutputTooLong. The rebuild keeps nothing between calls and runs on the calling thread.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "deflate/deflate_block.h"

namespace deflate_rebuild {

// The rebuilt stream would be longer than the caller allows (for an archive entry: its bytes left).
class RebuildOutputTooLong : public std::runtime_error {
 public:
  RebuildOutputTooLong() : std::runtime_error("rebuilt Deflate stream is longer than allowed") {}
};

// Consecutive blocks without plain text a rebuild accepts: streams hold a few (a flush's empty stored block,
// an empty final block), while damaged corrections could ask for them without end.
inline constexpr std::uint32_t max_blocks_without_plain_text = 64;

struct RecreatedStream {
  std::vector<std::uint8_t> deflate;
  std::vector<DeflateBlock> blocks;
};

// The stream's bytes and the blocks they were written from. When the last block is not final, the bits of
// its last partly filled byte are not part of the result.
RecreatedStream recreate_stream(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> reconstruction,
                                std::uint64_t output_limit);

std::vector<std::uint8_t> recreate_deflate_stream(std::span<const std::uint8_t> plain,
                                                  std::span<const std::uint8_t> reconstruction,
                                                  std::uint64_t output_limit);

}  // namespace deflate_rebuild
