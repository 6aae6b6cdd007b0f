// Writes the ChunkedStream of a filtered entry: u32 length + bytes, ended by a zero length. Pending bytes go
// out as one chunk as soon as 65,536 or more are pending after a write, so every chunk but the last non-empty
// one holds at least 65,536 bytes. Writes through the body writer it is given; errors are thrown as they come.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "util/byte_stream.h"

namespace dorvex {

class ChunkWriter final : public ByteWriter {
 public:
  static constexpr std::size_t kEmitThreshold = 65536;
  // A chunk's length is a u32, so one write larger than this is cut into chunks of this size.
  static constexpr std::size_t kMaxChunk = 0xFFFFFFFF;

  explicit ChunkWriter(ByteWriter& body);
  void write(std::span<const std::uint8_t> bytes) override;
  // The chunks of one write() of the `size` bytes that `produce` writes, without holding them all at once when
  // they go out as one chunk (the usual case for a large piece); `produce` must write exactly `size` bytes.
  void write_as_one(std::uint64_t size, const std::function<void(ByteWriter&)>& produce);
  // Emits what is pending and the zero length; the writer takes nothing after this.
  void finish();

 private:
  void emit(std::span<const std::uint8_t> chunk);

  ByteWriter& body_;
  std::vector<std::uint8_t> pending_;
  bool finished_ = false;
};

}  // namespace dorvex
