// Decodes one block of the lossless audio codec. A block carries no header: the caller gives the channel
// count, the bits per sample and the frame count. Pure function; safe on hostile input (bounded reads,
// wrapping arithmetic, allocations sized by the caller's frame count only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "nac/channel_samples.h"

namespace dorvex {

// what() is one of the fixed texts: "audio block is truncated", "corrupt audio block (wasted bits)",
// "corrupt audio block (fixed order)", "corrupt audio block (lpc header)",
// "corrupt audio block (partition order)", "corrupt audio block".
class AudioBlockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns `channels` lists of `frames` samples; throws AudioBlockError when the block does not decode.
ChannelSamples nac_decode_block(std::span<const std::uint8_t> block, unsigned channels, unsigned bits_per_sample,
                                std::size_t frames);

// The same into `out`, whose lists keep their memory from one block to the next; on an error `out` holds
// partial samples.
void nac_decode_block_into(std::span<const std::uint8_t> block, unsigned channels, unsigned bits_per_sample,
                           std::size_t frames, ChannelSamples& out);

}  // namespace dorvex
