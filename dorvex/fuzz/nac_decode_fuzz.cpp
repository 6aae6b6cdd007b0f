// Hostile audio blocks: the decoder must return samples of the asked shape or throw AudioBlockError, and never
// read outside the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nac/nac_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned channels = 1 + data[0] % 8;
  const unsigned bits = 8 * (1 + data[1] % 4);
  const std::size_t frames = 1 + (std::size_t{data[2]} * 16 + data[2] % 16) % 4096;
  try {
    const auto samples = dorvex::nac_decode_block(std::span(data + 3, size - 3), channels, bits, frames);
    if (samples.size() != channels) std::abort();
    for (const auto& channel : samples) {
      if (channel.size() != frames) std::abort();
    }
  } catch (const dorvex::AudioBlockError&) {
  }
  return 0;
}
