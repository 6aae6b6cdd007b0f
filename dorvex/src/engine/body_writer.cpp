/*
 * Builds the compressed body of a new archive and measures trial compressions. BodyWriter routes
 * each write by body method: straight to the output, into the single zstd stream encoder made at
 * construction, or into the open block's encoder. That encoder writes through a FrameWriter into
 * the output. In block form start_block closes any open block before writing the next header, and
 * finish writes the end byte after the last block.
 */
#include "engine/body_writer.h"

#include <algorithm>

#include "dorvex/io_error.h"
#include "engine/lzma2_codec.h"
#include "engine/ppmd_block.h"
#include "engine/zstd_codec.h"

namespace dorvex {
namespace {

// Keeps nothing; counts what would be written.
class DiscardingCounter final : public ByteWriter {
 public:
  explicit DiscardingCounter(std::uint64_t start) : count_(start) {}
  // Counts only; measure_compressed_size uses it to size a trial without keeping its output.
  void write(std::span<const std::uint8_t> bytes) override { count_ += bytes.size(); }
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_;
};

}  // namespace

// threads and checkpoint reach only the zstd encoder; the other engines do not use them.
std::unique_ptr<BlockEncoder> make_block_encoder(FrameWriter& frames, EngineSpec spec, std::uint32_t threads,
                                                 const std::function<void()>& checkpoint) {
  switch (spec.engine()) {
    case Engine::lzma2:
      return std::make_unique<Lzma2Encoder>(
          frames, lzma2_options(spec.size(), spec.parameter1(), spec.parameter2(), spec.parameter3(), true));
    case Engine::zstd: {
      auto encoder = std::make_unique<ZstdEncoder>(frames, spec.level());
      encoder->enable_workers(threads);
      encoder->pace(checkpoint);
      return encoder;
    }
    default:
      // The default branch serves PPMd and needs an order of 2 to 16 and a memory size of at least
      // 2064 bytes; continue_block also lands here and fails the order check with parameter1 0.
      if (spec.parameter1() < 2 || spec.parameter1() > 16 || spec.size() < 2064) {
        throw IoError(IoErrorKind::Other, "Wrong PPMd parameter");
      }
      return make_ppmd_encoder(frames, spec.parameter1(), spec.size());
  }
}

BodyWriter::BodyWriter(ByteWriter& out, BodyMethod method, std::int32_t level) : method_(method), out_(out) {
  if (method == BodyMethod::zstd_stream) stream_encoder_ = std::make_unique<ZstdEncoder>(out, level);
}

BodyWriter::~BodyWriter() = default;

void BodyWriter::enable_workers(std::uint32_t threads) {
  if (stream_encoder_) stream_encoder_->enable_workers(threads);
}

void BodyWriter::pace(std::function<void()> checkpoint) {
  // Stored so that blocks started later pass it to their encoders too.
  checkpoint_ = std::move(checkpoint);
  if (stream_encoder_) stream_encoder_->pace(checkpoint_);
}

void BodyWriter::settle() {
  if (stream_encoder_) stream_encoder_->settle();
  if (block_encoder_) block_encoder_->settle();
}

void BodyWriter::write(std::span<const std::uint8_t> bytes) {
  switch (method_) {
    case BodyMethod::stored:
      out_.write(bytes);
      return;
    case BodyMethod::zstd_stream:
      stream_encoder_->write(bytes);
      return;
    case BodyMethod::engine_blocks:
      // Block form needs start_block first; a write with no open block is refused.
      if (!block_encoder_) throw IoError(IoErrorKind::Other, "no block started");
      block_encoder_->write(bytes);
      return;
  }
}

void BodyWriter::start_block(EngineSpec spec, std::uint32_t threads) {
  // A second start_block closes the previous block first.
  finish_block();
  out_.write(write_engine_header(spec));
  frames_ = std::make_unique<FrameWriter>(out_);
  block_encoder_ = make_block_encoder(*frames_, spec, threads, checkpoint_);
}

void BodyWriter::finish_block() {
  if (!block_encoder_) return;
  // Both are moved out before finishing, so even if a finish throws no block stays open, and both
  // are destroyed at the end of this call. The encoder finishes first because its last output goes
  // into the frames, which then close the block.
  const std::unique_ptr<BlockEncoder> encoder = std::move(block_encoder_);
  const std::unique_ptr<FrameWriter> frames = std::move(frames_);
  encoder->finish();
  frames->finish();
}

void BodyWriter::finish() {
  switch (method_) {
    case BodyMethod::stored:
      return;
    case BodyMethod::zstd_stream:
      stream_encoder_->finish();
      return;
    case BodyMethod::engine_blocks:
      finish_block();
      // The end byte 0x00 after the last block, which the reader takes as the end of the body.
      out_.write(std::vector<std::uint8_t>{0x00});
      return;
  }
}

std::uint64_t measure_compressed_size(std::span<const std::uint8_t> sample, EngineSpec spec,
                                      const std::function<void()>& between_pieces) {
  // The count starts at the header's size, since the header does not pass through the frames.
  DiscardingCounter counter(write_engine_header(spec).size());
  FrameWriter frames(counter);
  // No checkpoint is given to the encoder; the caller's hook runs between pieces instead.
  const std::unique_ptr<BlockEncoder> encoder = make_block_encoder(frames, spec, 0);
  for (std::size_t at = 0; at < sample.size(); at += kTrialPiece) {
    encoder->write(sample.subspan(at, std::min(kTrialPiece, sample.size() - at)));
    if (between_pieces) between_pieces();
  }
  encoder->finish();
  frames.finish();
  // Plus 1 for the end byte: a zstd block whose frames total 1000 bytes measures 1 + 1000 + 1 =
  // 1002.
  return counter.count() + 1;
}

}  // namespace dorvex
