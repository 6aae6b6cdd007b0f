// Rebuilds the exact Deflate bytes of an analysed stream from its plain text and reconstruction record.
//
// Errors: a malformed record throws VellomarErrorInternal with InvalidCompressedWrapper; failures of the
// prediction and the hash chains are VellomarErrorInternal values passed on with a place line; damaged
// reconstruction data that breaks an invariant (a Deflate field out of range, blocks without end after the
// plain text is used up) throws InternalCheckFailure; output beyond the caller's limit throws
// RebuildOutputTooLong. The rebuild keeps nothing between calls and runs on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "vellomar_input.h"

namespace deflate_rebuild {

// The rebuilt stream would be longer than the caller allows (for an archive entry: its bytes left).
class RebuildOutputTooLong : public std::runtime_error {
 public:
  RebuildOutputTooLong() : std::runtime_error("rebuilt Deflate stream is longer than allowed") {}
};

// Consecutive blocks without plain text a rebuild accepts: streams hold a few (a flush's empty stored block,
// an empty final block), while damaged corrections could ask for them without end.
inline constexpr std::uint32_t max_blocks_without_plain_text = 64;

// Receives a rebuilt stream's bytes in order, a piece after each block.
using DeflateSink = std::function<void(std::span<const std::uint8_t>)>;

// Rebuilds the stream into `sink`, reading the plain text where it lies and holding neither the stream nor more
// than one block of it at a time. When the last block is not final, the bits of its last partly filled byte are
// not part of the result. Output beyond `output_limit` throws RebuildOutputTooLong (some of it may have gone to
// the sink by then).
void recreate_deflate_stream(const PlainText& plain, std::span<const std::uint8_t> reconstruction,
                             std::uint64_t output_limit, const DeflateSink& sink);

// The same, with the stream's bytes in one piece.
std::vector<std::uint8_t> recreate_deflate_stream(std::span<const std::uint8_t> plain,
                                                  std::span<const std::uint8_t> reconstruction,
                                                  std::uint64_t output_limit);

}  // namespace deflate_rebuild
