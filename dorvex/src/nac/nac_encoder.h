// Encodes one block of the lossless audio codec: per block a stereo decorrelation for two channels, per
// channel the cheapest of a constant, verbatim, fixed-predictor or LPC subframe by exact bit cost.
// Pure function. Requires 1 to 4096 samples in every channel, all the same count (std::invalid_argument
// otherwise), and samples that fit `bits_per_sample`; out-of-range samples give a block that does not decode to
// the input.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace dorvex {

// effort 0, 1 or 2 (any higher value acts as 2) widens the search over LPC orders. `verbatim_only` writes
// raw samples, for the retry after a block failed its self-check.
std::vector<std::uint8_t> nac_encode_block(std::span<const std::vector<std::int64_t>> channels,
                                           unsigned bits_per_sample, unsigned effort, bool verbatim_only);

// The same, for blocks one after another: keeps its working buffers between blocks. One thread at a time.
class NacEncoder {
 public:
  NacEncoder();
  ~NacEncoder();
  NacEncoder(NacEncoder&&) noexcept;
  NacEncoder& operator=(NacEncoder&&) noexcept;

  std::vector<std::uint8_t> encode(std::span<const std::vector<std::int64_t>> channels, unsigned bits_per_sample,
                                   unsigned effort, bool verbatim_only);

  struct EncoderBuffers;

 private:
  std::unique_ptr<EncoderBuffers> buffers_;
};

}  // namespace dorvex
