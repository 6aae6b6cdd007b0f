/*
 * Reads the payload of a length-prefixed chunk stream. Each chunk starts with a 4-byte
 * little-endian length, and a zero length ends the stream. left_ holds the bytes still unread in
 * the current chunk, and ended_ records that the terminator was seen. The sink helpers keep a
 * capped copy of the bytes while the count and CRC cover all of them.
 */
#include "archive/chunk_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dorvex/io_error.h"
#include "util/little_endian.h"

namespace dorvex {

void ChunkReader::fill(std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    if (left_ == 0) {
      // Once the terminator has been seen, any further fill fails.
      if (ended_) throw IoError::unexpected_eof();
      std::array<std::uint8_t, 4> length{};
      read_exact(body_, length);
      left_ = load_le<std::uint32_t>(length);
      // Reaching the terminator while bytes are still wanted marks the end and reports it as an
      // unexpected end of stream.
      if (left_ == 0) {
        ended_ = true;
        throw IoError::unexpected_eof();
      }
    }
    // Reads at most the rest of the current chunk, so the next length prefix is never taken as
    // payload.
    const std::size_t got = body_.read(buffer.first(std::min<std::size_t>(buffer.size(), left_)));
    if (got == 0) throw IoError(IoErrorKind::UnexpectedEof, "media stream is truncated");
    left_ -= static_cast<std::uint32_t>(got);
    buffer = buffer.subspan(got);
  }
}

std::uint64_t ChunkReader::skip_to_end() {
  std::uint64_t total = 0;
  std::vector<std::uint8_t> scratch(8192);
  // Unlike fill, this loop consumes the terminator without an error. It returns only the payload
  // bytes and never counts the length prefixes.
  while (!ended_) {
    if (left_ == 0) {
      std::array<std::uint8_t, 4> length{};
      read_exact(body_, length);
      left_ = load_le<std::uint32_t>(length);
      ended_ = left_ == 0;
      continue;
    }
    const std::size_t piece = std::min<std::size_t>(scratch.size(), left_);
    fill(std::span(scratch).first(piece));
    total += piece;
  }
  return total;
}

void bounded_sink_write(BoundedSinkWriter& writer, std::span<const std::uint8_t> bytes) {
  BoundedSink& sink = writer.sink;
  // room is zero once the sink already holds limit bytes or more.
  const std::uint64_t room = sink.limit > sink.bytes.size() ? sink.limit - sink.bytes.size() : 0;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size()));
  sink.bytes.insert(sink.bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  if (kept < bytes.size()) sink.truncated = true;
  // The CRC and the written count cover every byte, including the bytes dropped for the limit.
  writer.crc.update(bytes);
  writer.written += bytes.size();
}

// The stream must hold at least length more payload bytes; otherwise fill throws partway through.
void read_chunked_to_buffer(ChunkReader& chunks, BoundedSinkWriter& writer, std::uint64_t length) {
  std::vector<std::uint8_t> piece(65536);
  while (length > 0) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(length, piece.size()));
    chunks.fill(std::span(piece).first(size));
    bounded_sink_write(writer, std::span(piece).first(size));
    length -= size;
  }
}

}  // namespace dorvex
