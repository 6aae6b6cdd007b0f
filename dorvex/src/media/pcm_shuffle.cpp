#include "media/pcm_shuffle.h"

#include <stdexcept>

namespace dorvex {
namespace {

// Stored values wrap at the sample width.
void check_format(const PcmFormat& format) {
  if (!format.supported()) throw std::invalid_argument("unsupported PCM format");
}

std::uint32_t width_mask(const PcmFormat& format) {
  return format.bits_per_sample >= 32 ? 0xFFFFFFFFu : (1u << format.bits_per_sample) - 1;
}

}  // namespace

std::vector<std::uint8_t> shuffle_pcm(std::span<const std::uint8_t> pcm, const PcmFormat& format, bool delta,
                                      DeltaState& state) {
  check_format(format);
  const unsigned size = format.sample_bytes();
  const std::size_t frames = pcm.size() / format.frame_bytes();
  const std::uint32_t mask = width_mask(format);
  std::vector<std::uint8_t> planes(frames * format.frame_bytes());
  const std::uint8_t* bytes = pcm.data();
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (unsigned channel = 0; channel < format.channels; ++channel) {
      std::uint32_t value = 0;
      for (unsigned i = 0; i < size; ++i) value = (value << 8) | bytes[format.big_endian ? i : size - 1 - i];
      bytes += size;
      std::uint32_t x = value;
      if (delta) {
        x = (value - state[channel]) & mask;
        state[channel] = value;
      }
      for (unsigned j = 0; j < size; ++j) {
        planes[(channel * size + j) * frames + frame] = static_cast<std::uint8_t>(x >> (8 * j));
      }
    }
  }
  return planes;
}

void unshuffle_pcm(std::span<const std::uint8_t> planes, std::size_t frames, const PcmFormat& format, bool delta,
                   DeltaState& state, std::vector<std::uint8_t>& out) {
  check_format(format);
  const unsigned size = format.sample_bytes();
  if (planes.size() != frames * format.frame_bytes()) throw std::invalid_argument("planes do not match the frames");
  const std::uint32_t mask = width_mask(format);
  out.reserve(out.size() + planes.size());
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (unsigned channel = 0; channel < format.channels; ++channel) {
      std::uint32_t x = 0;
      for (unsigned j = size; j-- > 0;) x = (x << 8) | planes[(channel * size + j) * frames + frame];
      std::uint32_t value = x;
      if (delta) {
        value = (x + state[channel]) & mask;
        state[channel] = value;
      }
      for (unsigned i = 0; i < size; ++i) {
        const unsigned byte = format.big_endian ? size - 1 - i : i;
        out.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
      }
    }
  }
}

}  // namespace dorvex
