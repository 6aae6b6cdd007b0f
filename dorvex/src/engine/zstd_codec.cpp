#include "engine/zstd_codec.h"

#include "dorvex/io_error.h"

namespace dorvex {
namespace {

constexpr std::size_t kEncoderOutput = 32768;

// The input one job takes, and its overlap with the input before it (zstd's overlapLog); 0 leaves zstd's own.
// A worker cannot be stopped half-way through a job and a pause waits for its end, so a job is kept to about a
// tenth of a second of a worker's time: zstd's own (up to 32 MiB at level 9, 16 MiB and more with long-distance
// matching) take seconds at the slower levels. At those a job is zstd's smallest, and its overlap at most a
// quarter of a MiB: every job loads its overlap before it starts, which a wider one makes cost as much as the job.
struct JobShape {
  int size = 0;
  int overlap_log = 0;
};

JobShape job_shape(std::int32_t level) {
  if (level >= 13) return {512 << 10, 4};
  if (level >= 6) return {4 << 20, 0};
  return {};
}

std::size_t checked(std::size_t result) {
  if (ZSTD_isError(result)) throw IoError(IoErrorKind::Other, ZSTD_getErrorName(result));
  return result;
}

IoError incomplete_frame() { return IoError(IoErrorKind::UnexpectedEof, "incomplete frame"); }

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

void ZstdEncoder::enable_workers(std::uint32_t threads) {
  if (threads < 2 || feeder_) return;
  checked(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_nbWorkers, static_cast<int>(threads)));
  const JobShape shape = job_shape(level_);
  // Refused, zstd's own sizes stay: the stream is valid with them.
  if (shape.size != 0) ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_jobSize, shape.size);
  if (shape.overlap_log != 0) ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_overlapLog, shape.overlap_log);
  feeder_ = std::make_unique<ZstdFeeder>(std::move(context_), threads);
}

void ZstdEncoder::write(std::span<const std::uint8_t> bytes) {
  if (finished_) throw IoError(IoErrorKind::Other, "encoder is finished");
  if (feeder_) {
    feeder_->feed(bytes, out_, checkpoint_);
    return;
  }
  ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
  while (input.pos < input.size) {
    ZSTD_outBuffer output{output_.data(), output_.size(), 0};
    checked(ZSTD_compressStream2(context_.get(), &output, &input, ZSTD_e_continue));
    if (output.pos > 0) out_.write(std::span(output_).first(output.pos));
  }
}

void ZstdEncoder::finish() {
  if (finished_) return;
  finished_ = true;
  if (feeder_) {
    feeder_->drain(ZSTD_e_end, out_, checkpoint_);
    return;
  }
  for (;;) {
    ZSTD_inBuffer input{nullptr, 0, 0};
    ZSTD_outBuffer output{output_.data(), output_.size(), 0};
    const std::size_t remaining = checked(ZSTD_compressStream2(context_.get(), &output, &input, ZSTD_e_end));
    if (output.pos > 0) out_.write(std::span(output_).first(output.pos));
    if (remaining == 0) return;
    if (output.pos == 0) throw incomplete_frame();
  }
}

void ZstdEncoder::settle() {
  // a pause while the frame ends waits for its end
  if (feeder_) feeder_->drain(finished_ ? ZSTD_e_end : ZSTD_e_flush, out_, checkpoint_);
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
