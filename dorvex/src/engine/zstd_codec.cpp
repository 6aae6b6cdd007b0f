// The workers' progress (ZSTD_getFrameProgression, ZSTD_toFlushNow) is in zstd's experimental interface.
#define ZSTD_STATIC_LINKING_ONLY
#include "engine/zstd_codec.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "dorvex/io_error.h"

namespace dorvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kEncoderOutput = 32768;
// How often an encoder that waits for a worker looks again, passing the checkpoint each time.
constexpr auto kPoll = std::chrono::milliseconds(2);
// zstd's figures move at every 512 KiB a worker compresses. Should they stand still this long, the call goes
// ahead and waits inside zstd: a job it has cut but not yet handed to a worker goes out only in a call.
constexpr auto kStill = std::chrono::milliseconds(250);

// The input one job takes, and its overlap with the input before it (zstd's overlapLog); 0 leaves zstd's own.
// A worker cannot be stopped half-way through a job and a pause waits for its end, so a job is kept to about a
// tenth of a second: zstd's own (up to 32 MiB at level 9, 16 MiB and more with long-distance matching) take
// seconds at the slower levels. zstd widens a job to its overlap, hence the narrower overlap at the slow levels.
struct JobShape {
  int size = 0;
  int overlap_log = 0;
};

JobShape job_shape(std::int32_t level) {
  if (level >= 13) return {1 << 20, 5};
  if (level >= 6) return {4 << 20, 0};
  return {};
}

std::size_t checked(std::size_t result) {
  if (ZSTD_isError(result)) throw IoError(IoErrorKind::Other, ZSTD_getErrorName(result));
  return result;
}

IoError incomplete_frame() { return IoError(IoErrorKind::UnexpectedEof, "incomplete frame"); }

// Waits while `blocked` says that a call would wait inside zstd for a worker, passing `checkpoint` meanwhile.
template <typename Blocked>
void wait_while(ZSTD_CCtx* context, const Blocked& blocked, const std::function<void()>& checkpoint) {
  ZSTD_frameProgression last = ZSTD_getFrameProgression(context);
  Clock::time_point moved = Clock::now();
  for (;;) {
    const ZSTD_frameProgression now = ZSTD_getFrameProgression(context);
    if (!blocked(now)) return;
    if (now.consumed != last.consumed || now.produced != last.produced) {
      last = now;
      moved = Clock::now();
    } else if (Clock::now() - moved > kStill) {
      return;
    }
    std::this_thread::sleep_for(kPoll);
    if (checkpoint) checkpoint();
  }
}

}  // namespace

ZstdEncoder::ZstdEncoder(ByteWriter& out, std::int32_t level)
    : out_(out), context_(ZSTD_createCCtx()), output_(kEncoderOutput), level_(level) {
  if (!context_) throw IoError(IoErrorKind::Other, "Allocation error : not enough memory");
  checked(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, level));
  // Failures of these settings are left alone: the stream stays valid without them.
  ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_checksumFlag, 1);
  if (level >= 15) {
    ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_windowLog, 27);
    ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_enableLongDistanceMatching, 1);
  }
}

ZstdEncoder::~ZstdEncoder() {
  if (workers_ == 0 || frame_ended_) return;
  // Dropped half-way (a cancel): freeing the context waits for the jobs the workers have, so it is freed on a
  // thread of its own and the cancel is answered at once. Without a thread to spare it is freed here.
  try {
    std::thread([context = std::move(context_)] {}).detach();
  } catch (const std::system_error&) {
  }
}

void ZstdEncoder::enable_workers(std::uint32_t threads) {
  if (threads < 2) return;
  checked(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_nbWorkers, static_cast<int>(threads)));
  workers_ = threads;
  const JobShape shape = job_shape(level_);
  // Refused, zstd's own sizes stay: the stream is valid with them.
  if (shape.size != 0) ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_jobSize, shape.size);
  if (shape.overlap_log != 0) ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_overlapLog, shape.overlap_log);
}

std::size_t ZstdEncoder::call(ZSTD_inBuffer& input, ZSTD_EndDirective directive) {
  ZSTD_outBuffer output{output_.data(), output_.size(), 0};
  const std::size_t remaining = checked(ZSTD_compressStream2(context_.get(), &output, &input, directive));
  if (output.pos > 0) out_.write(std::span(output_).first(output.pos));
  // Ending or flushing, a call without workers that leaves work undone gives output; with workers, the output
  // of a job still being compressed comes with a later call.
  if (directive != ZSTD_e_continue && remaining != 0 && output.pos == 0 && workers_ == 0) throw incomplete_frame();
  return remaining;
}

void ZstdEncoder::write(std::span<const std::uint8_t> bytes) {
  if (finished_) throw IoError(IoErrorKind::Other, "encoder is finished");
  ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
  while (input.pos < input.size) {
    // zstd takes no input while every worker has a job and one more job waits for them
    if (workers_ != 0) {
      wait_while(context_.get(), [&](const ZSTD_frameProgression& now) { return now.nbActiveWorkers > workers_; },
                 checkpoint_);
    }
    call(input, ZSTD_e_continue);
    checkpoint();
  }
}

void ZstdEncoder::finish() {
  if (finished_) return;
  finished_ = true;
  drain(ZSTD_e_end);
}

void ZstdEncoder::settle() {
  if (workers_ != 0 && !frame_ended_) drain(finished_ ? ZSTD_e_end : ZSTD_e_flush);
}

void ZstdEncoder::drain(ZSTD_EndDirective directive) {
  for (;;) {
    // a call would wait inside zstd while the oldest job has nothing for it yet
    if (workers_ != 0) {
      ZSTD_CCtx* context = context_.get();
      wait_while(
          context, [&](const ZSTD_frameProgression& now) { return now.nbActiveWorkers > 0 && ZSTD_toFlushNow(context) == 0; },
          checkpoint_);
    }
    if (frame_ended_) return;  // a settle at the checkpoint has ended the frame
    ZSTD_inBuffer input{nullptr, 0, 0};
    if (call(input, directive) == 0) {
      frame_ended_ = directive == ZSTD_e_end;
      return;
    }
    checkpoint();
    if (frame_ended_) return;
  }
}

ZstdDecoder::ZstdDecoder(ByteReader& in) : in_(in), context_(ZSTD_createDCtx()), input_(ZSTD_DStreamInSize()) {
  if (!context_) throw IoError(IoErrorKind::Other, "Allocation error : not enough memory");
}

std::size_t ZstdDecoder::read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  for (;;) {
    if (window_.pos == window_.size && !input_exhausted_) {
      const std::size_t got = in_.read(input_);
      window_ = {input_.data(), got, 0};
      if (got == 0) input_exhausted_ = true;
    }
    ZSTD_outBuffer output{buffer.data(), buffer.size(), 0};
    const std::size_t before = window_.pos;
    const std::size_t hint = checked(ZSTD_decompressStream(context_.get(), &output, &window_));
    if (hint == 0) {
      frame_finished_ = true;
    } else if (window_.pos != before || output.pos > 0) {
      frame_finished_ = false;
    }
    if (output.pos > 0) return output.pos;
    if (input_exhausted_ && window_.pos == window_.size) {
      if (frame_finished_) return 0;
      throw incomplete_frame();
    }
  }
}

}  // namespace dorvex
