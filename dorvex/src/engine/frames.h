// Frames of a method-2 block: u32 length + compressed bytes, closed by a zero length. The writer emits
// frames of exactly 262,144 bytes and a shorter last one; the reader accepts 1 to 1,048,576 bytes per frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "util/byte_stream.h"

namespace dorvex {

inline constexpr std::size_t kFrameSize = 262144;
inline constexpr std::uint32_t kMaxFrameSize = 1048576;

class FrameWriter final : public ByteWriter {
 public:
  explicit FrameWriter(ByteWriter& out) : out_(out) { pending_.reserve(kFrameSize); }
  void write(std::span<const std::uint8_t> bytes) override;
  // The pending short frame and the zero length.
  void finish();

 private:
  void emit();
  ByteWriter& out_;
  std::vector<std::uint8_t> pending_;
};

// Reads a block's compressed bytes across its frames; 0 after the zero-length frame.
class FrameReader final : public ByteReader {
 public:
  explicit FrameReader(ByteReader& source) : source_(source) {}
  std::size_t read(std::span<std::uint8_t> buffer) override;
  // One byte for byte-wise coders; the end of the block is UnexpectedEof "failed to fill whole buffer".
  std::uint8_t read_u8();

 private:
  ByteReader& source_;
  std::uint32_t left_ = 0;
  bool ended_ = false;
};

}  // namespace dorvex
