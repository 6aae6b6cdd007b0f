// zstd behind the engine interface: one frame per stream with its content checksum; levels of 15 and more
// use a 128 MiB window and long-distance matching. The decoder takes any number of concatenated frames and
// refuses input that ends inside one ("incomplete frame").
//
// With worker threads, zstd compresses the input in jobs on threads of its own, which the caller cannot stop
// half-way: the jobs are kept short, the caller never waits inside zstd for a worker but at its job's
// checkpoint, and settle() lets the workers end what they have, so that a paused job takes no processor time.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <functional>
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
  ~ZstdEncoder() override;
  ZstdEncoder(const ZstdEncoder&) = delete;
  ZstdEncoder& operator=(const ZstdEncoder&) = delete;

  // Worker threads; set only for 2 or more. Throws like the constructor.
  void enable_workers(std::uint32_t threads);
  // The job's checkpoint (it may hold while the job is paused, and throw to stop it), passed after every call
  // into zstd and while the encoder waits for a worker.
  void pace(std::function<void()> checkpoint) { checkpoint_ = std::move(checkpoint); }
  void write(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  // Ends the workers' jobs, the input taken so far included, and writes out their output.
  void settle() override;

 private:
  // One call into zstd; writes out what it gave and answers zstd's count of bytes still to flush.
  std::size_t call(ZSTD_inBuffer& input, ZSTD_EndDirective directive);
  // Calls zstd with no more input until everything taken so far is out: with e_end the frame is ended.
  void drain(ZSTD_EndDirective directive);
  void checkpoint() const {
    if (checkpoint_) checkpoint_();
  }

  ByteWriter& out_;
  std::unique_ptr<ZSTD_CCtx, ZstdCCtxFree> context_;
  std::vector<std::uint8_t> output_;
  std::int32_t level_;
  std::uint32_t workers_ = 0;
  std::function<void()> checkpoint_;
  bool finished_ = false;
  bool frame_ended_ = false;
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
