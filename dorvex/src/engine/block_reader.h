// The decompressed body of an archive, in the form its body method gives: stored, one zstd stream (any number
// of frames), or engine blocks read one after another until the end byte, so that a block boundary never shows
// as a short or empty read; a byte after the end byte is damage. A failure while a block is being opened loses the source: every later read fails
// with "block reader in a bad state". All failures are IoError values.
#pragma once

#include <cstdint>
#include <memory>

#include "dorvex/body_method.h"
#include "engine/block_codec.h"
#include "engine/engine_spec.h"
#include "engine/frames.h"
#include "util/byte_stream.h"

namespace dorvex {

class BlockReader final : public ByteReader {
 public:
  // Throws IoError when the zstd decoder cannot be made ("Cannot start decompressor" for the reader).
  BlockReader(BodyMethod method, ByteReader& source);
  ~BlockReader() override;

  std::size_t read(std::span<std::uint8_t> buffer) override;

  // For listings: blocks opened so far and the descriptor of the block being read (or the last one):
  // 255 before the first block; zstd blocks are described as level 19, as their level is not stored.
  std::uint32_t blocks_started() const { return blocks_started_; }
  EngineSpec current_block() const { return current_block_; }

 private:
  void open_block();
  void close_block();

  BodyMethod method_;
  ByteReader* source_;  // null once lost
  std::unique_ptr<BlockDecoder> stream_decoder_;
  std::unique_ptr<FrameReader> frames_;
  std::unique_ptr<BlockDecoder> block_decoder_;
  std::uint32_t blocks_started_ = 0;
  EngineSpec current_block_;
  bool finished_ = false;
};

}  // namespace dorvex
