// The source file of a filtered entry as the writer reads it: exactly the size recorded for the entry, every
// byte folded into the entry's CRC-32. Failures are IoError values; the writer maps them with media_error.
#pragma once

#include <cstdint>
#include <span>

#include "util/byte_stream.h"
#include "util/crc32.h"

namespace dorvex {

struct SourceReader {
  int fd = -1;                 // borrowed, positioned at the start of the file
  std::uint64_t remaining = 0;  // bytes of the recorded size not yet delivered
  Crc32 crc;
};

// Fills `buffer` completely. Asking for more than the recorded size is UnexpectedEof "failed to fill whole
// buffer"; a file that ends early is UnexpectedEof "file became shorter while it was being archived".
void read_source_exact(SourceReader& source, std::span<std::uint8_t> buffer);

// Moves `count` bytes unchanged from the source to `chunks`, 64 KiB at a time.
void copy_file_to_chunks(SourceReader& source, ByteWriter& chunks, std::uint64_t count);

}  // namespace dorvex
