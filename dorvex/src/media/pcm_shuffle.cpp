/*
 * Splits interleaved PCM into per-channel byte planes and back, optionally storing each value as
 * its difference to the channel's previous one, modulo the sample width. Both directions read each
 * channel's start value from the same DeltaState and write back the last value only in delta mode.
 * The chunks of one entry must therefore pass through both sides in the same order.
 */
#include "media/pcm_shuffle.h"

#include <stdexcept>

#include "media/pcm_layout.h"

namespace dorvex {
namespace {

void check_format(const PcmFormat& format) {
  if (!format.supported()) throw std::invalid_argument("unsupported PCM format");
}

// Stored values wrap at the sample width.
std::uint32_t width_mask(const PcmFormat& format) {
  // Shifting 1u by 32 is undefined, so 32-bit samples take the all-ones mask directly.
  return format.bits_per_sample >= 32 ? 0xFFFFFFFFu : (1u << format.bits_per_sample) - 1;
}

}  // namespace

void shuffle_pcm(std::span<const std::uint8_t> pcm, const PcmFormat& format, bool delta, DeltaState& state,
                 std::vector<std::uint8_t>& out) {
  check_format(format);
  const std::size_t frames = pcm.size() / format.frame_bytes();
  const std::size_t start = out.size();
  out.resize(start + frames * format.frame_bytes());
  with_sample_layout(format, [&](auto layout) {
    const std::uint32_t mask = width_mask(format);
    const std::uint8_t* bytes = pcm.data();
    for (unsigned channel = 0; channel < format.channels; ++channel) {
      // plane channel * size + j holds byte j of the channel's values
      std::uint8_t* plane = out.data() + start + channel * layout.size * frames;
      std::uint32_t previous = state[channel];
      for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::uint32_t value = layout.load(bytes + (frame * format.channels + channel) * layout.size);
        // Differences wrap at the width: 16-bit values 5 then 3 store 0xFFFE.
        const std::uint32_t x = delta ? (value - previous) & mask : value;
        previous = value;
        for (unsigned j = 0; j < layout.size; ++j) plane[j * frames + frame] = static_cast<std::uint8_t>(x >> (8 * j));
      }
      if (delta) state[channel] = previous;
    }
  });
}

void unshuffle_pcm(std::span<const std::uint8_t> planes, std::size_t frames, const PcmFormat& format, bool delta,
                   DeltaState& state, std::vector<std::uint8_t>& out) {
  check_format(format);
  if (planes.size() != frames * format.frame_bytes()) throw std::invalid_argument("planes do not match the frames");
  const std::size_t start = out.size();
  out.resize(start + planes.size());
  with_sample_layout(format, [&](auto layout) {
    const std::uint32_t mask = width_mask(format);
    std::uint8_t* bytes = out.data() + start;
    for (unsigned channel = 0; channel < format.channels; ++channel) {
      const std::uint8_t* plane = planes.data() + channel * layout.size * frames;
      std::uint32_t previous = state[channel];
      for (std::size_t frame = 0; frame < frames; ++frame) {
        std::uint32_t x = 0;
        // Rebuilds the value from the most significant plane down, undoing the
        // least-significant-first split.
        for (unsigned j = layout.size; j-- > 0;) x = (x << 8) | plane[j * frames + frame];
        // Adding back undoes the difference: (0xFFFE + 5) & 0xFFFF is 3.
        const std::uint32_t value = delta ? (x + previous) & mask : x;
        previous = value;
        layout.store(value, bytes + (frame * format.channels + channel) * layout.size);
      }
      if (delta) state[channel] = previous;
    }
  });
}

}  // namespace dorvex
