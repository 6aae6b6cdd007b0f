// Conversion between stored PCM bytes and the signed integer samples the audio codec works on.
// Pure functions on caller-owned buffers; a format that is not supported, or sample lists that do not match it,
// are std::invalid_argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/media_info.h"
#include "nac/channel_samples.h"

namespace dorvex {

// `channels` empty sample lists with room for `frames` samples each.
ChannelSamples new_channel_buffers(unsigned channels, std::size_t frames);

// `pcm` holds whole frames; each list of `samples` (one per channel) is emptied and refilled. 8-bit unsigned
// samples are centred on 0; wider samples are sign-extended from their width.
void pcm_to_samples(std::span<const std::uint8_t> pcm, const PcmFormat& format, ChannelSamples& samples);

// Appends the frames of `samples` (equal lengths) to `out`, in the file's byte order.
void samples_to_pcm(const ChannelSamples& samples, const PcmFormat& format, std::vector<std::uint8_t>& out);

}  // namespace dorvex
