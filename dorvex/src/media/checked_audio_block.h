// One block of the lossless audio codec that is known to decode to its input: encoded, decoded again at once
// and compared; a block that fails is encoded verbatim and checked again.
#pragma once

#include <cstdint>
#include <vector>

#include "nac/channel_samples.h"

namespace dorvex {

// `samples`: one list per channel, 1 to 4096 samples each. Throws IoError of kind Other "internal error: audio
// codec self-check failed (use -mc- to disable media filters)" when even the verbatim block does not decode
// to the samples.
std::vector<std::uint8_t> encode_checked_audio_block(const ChannelSamples& samples, unsigned bits_per_sample,
                                                     unsigned effort);

// The checked block as a NAC body holds it: its length as a little-endian u32, then its bytes.
std::vector<std::uint8_t> framed_audio_block(const ChannelSamples& samples, unsigned bits_per_sample, unsigned effort);

}  // namespace dorvex
