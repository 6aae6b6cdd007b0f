/*
 * Converts between interleaved PCM bytes and per-channel signed samples, choosing the byte layout
 * once through with_sample_layout and running one tight loop for that layout. Both directions
 * check the format and channel count first and size their output before writing. Integer division
 * by the frame size drops any partial trailing frame of the input.
 */
#include "media/pcm_samples.h"

#include <stdexcept>

#include "media/pcm_layout.h"

namespace dorvex {

ChannelSamples new_channel_buffers(unsigned channels, std::size_t frames) {
  ChannelSamples buffers(channels);
  for (auto& buffer : buffers) buffer.reserve(frames);
  return buffers;
}

void pcm_to_samples(std::span<const std::uint8_t> pcm, const PcmFormat& format, ChannelSamples& samples) {
  if (!format.supported()) throw std::invalid_argument("unsupported PCM format");
  if (samples.size() != format.channels) throw std::invalid_argument("one sample list per channel is needed");
  const std::size_t frames = pcm.size() / format.frame_bytes();
  const unsigned width = format.bits_per_sample;
  const std::uint64_t sign = std::uint64_t{1} << (width - 1);
  // unsigned 8-bit samples have their zero at 128: flipping the top bit centres them like signed ones
  const std::uint64_t flip = width == 8 && !format.signed_samples ? sign : 0;
  for (auto& channel : samples) channel.resize(frames);
  with_sample_layout(format, [&](auto layout) {
    const std::uint8_t* bytes = pcm.data();
    for (std::size_t frame = 0; frame < frames; ++frame) {
      for (auto& channel : samples) {
        const std::uint64_t value = layout.load(bytes) ^ flip;
        // Sign extension by XOR and subtraction: at 16 bits 0xFFFF becomes 0x7FFF minus 0x8000,
        // that is -1, while 0x1234 stays 0x1234.
        channel[frame] = static_cast<std::int64_t>((value ^ sign) - sign);
        bytes += layout.size;
      }
    }
  });
}

void samples_to_pcm(const ChannelSamples& samples, const PcmFormat& format, std::vector<std::uint8_t>& out) {
  if (!format.supported() || samples.size() != format.channels) throw std::invalid_argument("unsupported PCM format");
  // Reverses the centring: -128 has the low byte 0x80, which flips back to 0x00.
  const std::uint64_t flip = format.bits_per_sample == 8 && !format.signed_samples ? 0x80 : 0;
  const std::size_t frames = samples.front().size();
  for (const auto& channel : samples) {
    if (channel.size() != frames) throw std::invalid_argument("channels of different lengths");
  }
  const std::size_t start = out.size();
  out.resize(start + frames * format.frame_bytes());
  with_sample_layout(format, [&](auto layout) {
    std::uint8_t* bytes = out.data() + start;
    for (std::size_t frame = 0; frame < frames; ++frame) {
      for (const auto& channel : samples) {
        // Only the low size bytes are stored, so sign bits above the width fall away: -1 at 16
        // bits stores 0xFFFF.
        layout.store(static_cast<std::uint64_t>(channel[frame]) ^ flip, bytes);
        bytes += layout.size;
      }
    }
  });
}

}  // namespace dorvex
