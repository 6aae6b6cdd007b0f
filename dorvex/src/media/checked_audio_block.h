// Blocks of the lossless audio codec that are known to decode to their input: each is encoded, decoded again
// at once and compared; a block that fails is encoded verbatim and checked again.
#pragma once

#include <cstdint>
#include <vector>

#include "nac/channel_samples.h"
#include "nac/nac_encoder.h"

namespace dorvex {

// For the blocks of one entry, one after another; keeps the codec's working buffers between blocks. One
// thread at a time.
class CheckedAudioEncoder {
 public:
  CheckedAudioEncoder(unsigned bits_per_sample, unsigned effort) : bits_per_sample_(bits_per_sample), effort_(effort) {}

  // `samples`: one list per channel, 1 to 4096 samples each. Throws IoError of kind Other "internal error: audio
  // codec self-check failed (use -mc- to disable media filters)" when even the verbatim block does not decode
  // to the samples.
  std::vector<std::uint8_t> encode(const ChannelSamples& samples);

  // Appends the checked block to `out` as a NAC body holds it: its length as a little-endian u32, then its
  // bytes. Returns the number of bytes appended.
  std::size_t append_framed(const ChannelSamples& samples, std::vector<std::uint8_t>& out);

 private:
  bool decodes_to(const std::vector<std::uint8_t>& block, const ChannelSamples& samples);

  unsigned bits_per_sample_;
  unsigned effort_;
  NacEncoder encoder_;
  ChannelSamples decoded_;
};

}  // namespace dorvex
