// Restores an entry stored through an audio or image filter: checks its parameter record, then rebuilds the
// file from the entry's payload in order (header copied, body decoded, trailer copied) into the caller's sink.
// Safe on hostile input: every size of the record is checked without wrap-around against the entry's recorded
// size, codec blocks are bounded, and the pixel array grows only as its bytes arrive.
#pragma once

#include <cstdint>
#include <span>

#include "media/media_info.h"
#include "util/byte_stream.h"

namespace dorvex {

// `payload` yields the concatenated chunk bytes of the entry; `out` receives exactly `size` bytes on success.
// Throws IoError of kind InvalidData with "invalid audio parameters", "unknown audio method", "corrupt audio
// block length", the codec's own text, or "invalid image parameters"; errors of `payload` and `out` pass
// through unchanged. Bytes already delivered stay delivered.
void restore_media_entry(FilterClass filter_class, std::uint8_t method, std::span<const std::uint8_t> parameters,
                         std::uint64_t size, ByteReader& payload, ByteWriter& out);

}  // namespace dorvex
