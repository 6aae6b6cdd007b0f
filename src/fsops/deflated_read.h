// fs_read with `deflate`: a small file's bytes as one raw Deflate stream, as a zip entry holds them, so that a
// folder of small files is packed without the page compressing each one (a page allocates the compressor's
// tables anew for every file, which costs far more than the compression).
#pragma once

#include <cstdint>

#include "common/json.h"

namespace qv {

// The largest file that may be read so: the reply is made in one buffer.
inline constexpr std::uint64_t kLargestDeflatedRead = 16u << 20;

// `plain` as the reply: its CRC-32 and its length (four bytes each, little-endian), then the raw Deflate stream
// at `level` (1 to 9). Each thread keeps one compressor and resets it for the next file. Throws std::bad_alloc.
Bytes deflated_reply(const Bytes& plain, int level);

}  // namespace qv
