// zstd behind the engine interface: one frame per stream with its content checksum; levels of 15 and more
// use a 128 MiB window and long-distance matching. The decoder takes any number of concatenated frames and
// refuses input that ends inside one ("incomplete frame").
#pragma once

#include <zstd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/block_codec.h"
#include "util/byte_stream.h"

namespace dorvex {

struct ZstdCCtxFree {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
struct ZstdDCtxFree {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

class ZstdEncoder final : public BlockEncoder {
 public:
  // Throws IoError of kind Other with zstd's error name when the context or its level cannot be set.
  ZstdEncoder(ByteWriter& out, std::int32_t level);
  // Worker threads inside each compression call; set only for 2 or more. Throws like the constructor.
  void enable_workers(std::uint32_t threads);
  void write(std::span<const std::uint8_t> bytes) override;
  void finish() override;

 private:
  ByteWriter& out_;
  std::unique_ptr<ZSTD_CCtx, ZstdCCtxFree> context_;
  std::vector<std::uint8_t> output_;
  bool finished_ = false;
};

class ZstdDecoder final : public BlockDecoder {
 public:
  explicit ZstdDecoder(ByteReader& in);
  std::size_t read(std::span<std::uint8_t> buffer) override;

 private:
  ByteReader& in_;
  std::unique_ptr<ZSTD_DCtx, ZstdDCtxFree> context_;
  std::vector<std::uint8_t> input_;
  ZSTD_inBuffer window_{nullptr, 0, 0};
  bool input_exhausted_ = false;
  bool frame_finished_ = false;
};

}  // namespace dorvex
