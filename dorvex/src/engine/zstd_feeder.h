// The calls into a zstd context that has worker threads, made on a thread of their own. zstd may wait inside a
// call until its oldest job has output (a whole job at worst: it cannot hand a cut job to a worker without it),
// and freeing the context waits for every job the workers have; the job's thread must do neither, as it answers
// cancel and pause at its checkpoints. It hands input over, takes the output back and waits only at its
// checkpoint. The thread gives zstd input while a worker is free, so that the workers hold a job each at most.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "util/byte_stream.h"

namespace dorvex {

struct ZstdCCtxFree {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
using ZstdContext = std::unique_ptr<ZSTD_CCtx, ZstdCCtxFree>;

class ZstdFeeder {
 public:
  // Takes the context, with its `workers` set, and starts the thread. Throws IoError when it cannot.
  ZstdFeeder(ZstdContext context, std::uint32_t workers);
  // Once the frame has ended the thread ends here; else it is left to end, and to free the context after the
  // workers' jobs, on its own.
  ~ZstdFeeder();
  ZstdFeeder(const ZstdFeeder&) = delete;
  ZstdFeeder& operator=(const ZstdFeeder&) = delete;

  // Hands the bytes over. Meanwhile, and in every wait below, `between` (the job's checkpoint) is passed every few
  // milliseconds and the output that has come is written to `out`, but for a wait called from within `out.write`
  // of this feeder's output (drain says why). Throws IoError with zstd's error name, or what `out` throws; output
  // that comes after a write that threw is written by the next call.
  void feed(std::span<const std::uint8_t> bytes, ByteWriter& out, const std::function<void()>& between);
  // Waits until zstd has compressed everything handed over, and its output is written: ZSTD_e_flush leaves the
  // workers without a job, ZSTD_e_end ends the frame. Called from within `out.write` of this feeder's output, it
  // leaves the output queued, to be written after what that write holds. Called from `between` of a drain that
  // waits, it waits for that one's end instead of asking for its own.
  void drain(ZSTD_EndDirective directive, ByteWriter& out, const std::function<void()>& between);

 private:
  struct Shared;
  static void run(ZstdContext context, std::uint32_t workers, const std::shared_ptr<Shared>& shared);
  // Waits until `done` holds (asked under the lock), as feed describes.
  void wait_until(const std::function<bool()>& done, ByteWriter& out, const std::function<void()>& between);
  void write_out(std::span<const std::uint8_t> output, ByteWriter& out);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool writing_ = false;  // the job's thread is inside out.write
};

}  // namespace dorvex
