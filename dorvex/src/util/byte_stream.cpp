/*
 * Fill loops over any ByteReader, plus the span reader: read_up_to keeps calling read until the
 * buffer is full or a read returns 0, and read_exact turns a short fill into UnexpectedEof.
 */
#include "util/byte_stream.h"

#include <algorithm>

#include "dorvex/io_error.h"

namespace dorvex {

std::size_t read_up_to(ByteReader& reader, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t got = reader.read(buffer.subspan(filled));
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

void read_exact(ByteReader& reader, std::span<std::uint8_t> buffer) {
  if (read_up_to(reader, buffer) != buffer.size()) throw IoError::unexpected_eof();
}

std::size_t SpanReader::read(std::span<std::uint8_t> buffer) {
  const std::size_t count = std::min(buffer.size(), bytes_.size());
  std::copy_n(bytes_.begin(), count, buffer.begin());
  // Dropping the copied prefix makes the next call carry on after it; once the span is empty,
  // every read returns 0.
  bytes_ = bytes_.subspan(count);
  return count;
}

}  // namespace dorvex
