#include "media/pcm_samples.h"

#include <stdexcept>

namespace dorvex {
namespace {

std::uint64_t stored_value(const std::uint8_t* bytes, unsigned size, bool big_endian) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const unsigned at = big_endian ? i : size - 1 - i;
    value = (value << 8) | bytes[at];
  }
  return value;
}

}  // namespace

ChannelSamples new_channel_buffers(unsigned channels, std::size_t frames) {
  ChannelSamples buffers(channels);
  for (auto& buffer : buffers) buffer.reserve(frames);
  return buffers;
}

void pcm_to_samples(std::span<const std::uint8_t> pcm, const PcmFormat& format, ChannelSamples& samples) {
  if (!format.supported()) throw std::invalid_argument("unsupported PCM format");
  const unsigned size = format.sample_bytes();
  const std::size_t frames = pcm.size() / format.frame_bytes();
  if (samples.size() != format.channels) throw std::invalid_argument("one sample list per channel is needed");
  for (auto& channel : samples) channel.clear();
  const unsigned width = format.bits_per_sample;
  const std::uint64_t sign = std::uint64_t{1} << (width - 1);
  // unsigned 8-bit samples have their zero at 128: flipping the top bit centres them like signed ones
  const std::uint64_t flip = width == 8 && !format.signed_samples ? sign : 0;
  const std::uint8_t* bytes = pcm.data();
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (auto& channel : samples) {
      const std::uint64_t value = stored_value(bytes, size, format.big_endian) ^ flip;
      channel.push_back(static_cast<std::int64_t>((value ^ sign) - sign));
      bytes += size;
    }
  }
}

void samples_to_pcm(const ChannelSamples& samples, const PcmFormat& format, std::vector<std::uint8_t>& out) {
  if (!format.supported() || samples.size() != format.channels) throw std::invalid_argument("unsupported PCM format");
  const unsigned size = format.sample_bytes();
  const std::uint64_t flip = format.bits_per_sample == 8 && !format.signed_samples ? 0x80 : 0;
  const std::size_t frames = samples.front().size();
  for (const auto& channel : samples) {
    if (channel.size() != frames) throw std::invalid_argument("channels of different lengths");
  }
  out.reserve(out.size() + frames * format.frame_bytes());
  for (std::size_t frame = 0; frame < frames; ++frame) {
    for (const auto& channel : samples) {
      const std::uint64_t value = static_cast<std::uint64_t>(channel[frame]) ^ flip;
      for (unsigned i = 0; i < size; ++i) {
        const unsigned byte = format.big_endian ? size - 1 - i : i;
        out.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
      }
    }
  }
}

}  // namespace dorvex
