// How many bytes zstd at level 3 (single-threaded, other parameters default) makes of a byte sequence given
// piece by piece, as one complete frame. The compressed bytes are only counted. Used by one thread.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace dorvex {

class ZstdSizeCounter {
 public:
  // Throws IoError of kind Other when zstd cannot start.
  ZstdSizeCounter();
  void feed(std::span<const std::uint8_t> bytes);
  // The bytes made so far: never more than the frame's size, which only grows.
  std::uint64_t size() const { return size_; }
  // Ends the frame; the counter takes nothing more until it restarts.
  std::uint64_t finish();
  // Drops the frame so far and starts a new one at size 0, keeping the context and its memory: the sizes are
  // those of a fresh compressor.
  void restart();

 private:
  struct ContextFree {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
  };
  void drain(std::span<const std::uint8_t> bytes, ZSTD_EndDirective directive);

  std::unique_ptr<ZSTD_CCtx, ContextFree> context_;
  std::vector<std::uint8_t> output_;
  std::uint64_t size_ = 0;
};

}  // namespace dorvex
