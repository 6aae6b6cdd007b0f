// The byte-shuffle audio filters: a chunk of n frames becomes channels x bytes-per-sample planes of n bytes
// (plane c * b + j holds byte j, least significant first, of channel c), optionally of the differences to the
// previous sample of the channel. Pure functions; the delta state belongs to one entry. A format that is not
// supported is std::invalid_argument.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/media_info.h"

namespace dorvex {

inline constexpr std::size_t kShuffleChunkFrames = 32768;

// The previous stored value of every channel; all 0 at the start of an entry, carried across chunks.
using DeltaState = std::array<std::uint32_t, 8>;

// `pcm` holds whole frames (any trailing partial frame is ignored); their planes are appended to `out`.
void shuffle_pcm(std::span<const std::uint8_t> pcm, const PcmFormat& format, bool delta, DeltaState& state,
                 std::vector<std::uint8_t>& out);

// `planes` holds exactly frames x frame size bytes; the frames are appended to `out`.
void unshuffle_pcm(std::span<const std::uint8_t> planes, std::size_t frames, const PcmFormat& format, bool delta,
                   DeltaState& state, std::vector<std::uint8_t>& out);

}  // namespace dorvex
