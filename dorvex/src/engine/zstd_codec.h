// zstd behind the engine interface: one frame per stream with its content checksum; levels of 15 and more
// use a 128 MiB window and long-distance matching. The decoder takes any number of concatenated frames and
// refuses input that ends inside one ("incomplete frame").
//
// With worker threads, zstd compresses the input in jobs, which cannot be stopped half-way: the jobs are short,
// the calls into zstd are made on a thread of their own (zstd_feeder.h), and settle() lets the workers end what
// they have, so that a paused job takes no processor time.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/block_codec.h"
#include "engine/zstd_feeder.h"
#include "util/byte_stream.h"

namespace dorvex {

struct ZstdDCtxFree {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

class ZstdEncoder final : public BlockEncoder {
 public:
  // Throws IoError of kind Other with zstd's error name when the context or its level cannot be set.
  ZstdEncoder(ByteWriter& out, std::int32_t level);

  // Worker threads; set only for 2 or more. Throws like the constructor.
  void enable_workers(std::uint32_t threads);
  // The job's checkpoint (it may hold while the job is paused, and throw to stop it), passed every few
  // milliseconds while the encoder waits for its workers.
  void pace(std::function<void()> checkpoint) { checkpoint_ = std::move(checkpoint); }
  void write(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  // Ends the workers' jobs, the input taken so far included, and writes out their output.
  void settle() override;

 private:
  ByteWriter& out_;
  ZstdContext context_;                 // without workers; with them it is the feeder's
  std::unique_ptr<ZstdFeeder> feeder_;  // with workers
  std::vector<std::uint8_t> output_;
  std::int32_t level_;
  std::function<void()> checkpoint_;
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
