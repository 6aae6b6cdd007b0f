// Reads the ChunkedStream of a filtered entry through the body: the payload is the concatenation of all
// chunks; chunk boundaries mean nothing. Failures are IoError values for the caller to map.
#pragma once

#include <cstdint>
#include <span>

#include "util/byte_stream.h"
#include "util/crc32.h"

namespace dorvex {

class ChunkReader {
 public:
  explicit ChunkReader(ByteReader& body) : body_(body) {}
  // Fills the buffer completely; the end of the stream is UnexpectedEof.
  void fill(std::span<std::uint8_t> buffer);
  // Reads to the zero-length chunk; the number of payload bytes read.
  std::uint64_t skip_to_end();

 private:
  ByteReader& body_;
  std::uint32_t left_ = 0;
  bool ended_ = false;
};

// Collects an entry's content in memory up to a limit; bytes beyond it are dropped but still counted and
// folded into the CRC.
struct BoundedSink {
  std::vector<std::uint8_t> bytes;
  std::uint64_t limit = 0;
  bool truncated = false;
};

struct BoundedSinkWriter {
  std::uint64_t written = 0;
  BoundedSink sink;
  Crc32 crc;
};

void bounded_sink_write(BoundedSinkWriter& writer, std::span<const std::uint8_t> bytes);

// The bounded sink as the restorers' output.
class BoundedSinkOutput final : public ByteWriter {
 public:
  explicit BoundedSinkOutput(BoundedSinkWriter& writer) : writer_(writer) {}
  void write(std::span<const std::uint8_t> bytes) override { bounded_sink_write(writer_, bytes); }

 private:
  BoundedSinkWriter& writer_;
};

// Moves length bytes of the chunk stream into the sink in 64 KiB pieces.
void read_chunked_to_buffer(ChunkReader& chunks, BoundedSinkWriter& writer, std::uint64_t length);

}  // namespace dorvex
