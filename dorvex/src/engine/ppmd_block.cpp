/*
 * Puts the PPMd encoder and decoder behind the block encoder and decoder interfaces over frames.
 * Encoder output is gathered in a buffer and handed to the frames in pieces, while decoder input
 * is taken one byte at a time. A PpmdError from the coder becomes an IoError: InvalidData while
 * decoding, Other while making an encoder.
 */
#include "engine/ppmd_block.h"

#include <array>

#include "dorvex/io_error.h"
#include "engine/ppmd/ppmd_decoder.h"
#include "engine/ppmd/ppmd_encoder.h"

namespace dorvex {
namespace {

// Collects the coder's bytes and hands them to the frames in pieces; the frames come out the same as
// with one byte per call.
class FrameOutput final : public PpmdOutput {
 public:
  explicit FrameOutput(FrameWriter& frames) : frames_(frames) {}
  void write_byte(std::uint8_t byte) override {
    buffer_[used_++] = byte;
    if (used_ == buffer_.size()) flush();
  }
  void flush() {
    frames_.write(std::span(buffer_).first(used_));
    used_ = 0;
  }

 private:
  FrameWriter& frames_;
  // Full buffers are passed on from write_byte; the remainder only by flush, which finish must
  // call.
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t used_ = 0;
};

// One byte per call, so the decoder never takes bytes beyond its own stream out of the frames.
class FrameInput final : public PpmdInput {
 public:
  explicit FrameInput(FrameReader& frames) : frames_(frames) {}
  std::uint8_t read_byte() override { return frames_.read_u8(); }

 private:
  FrameReader& frames_;
};

IoError ppmd_error_to_io(const PpmdError& error) { return IoError(IoErrorKind::InvalidData, error.what()); }

class PpmdBlockEncoder final : public BlockEncoder {
 public:
  PpmdBlockEncoder(FrameWriter& frames, const PpmdParams& params) : output_(frames), encoder_(params, output_) {}
  void write(std::span<const std::uint8_t> bytes) override {
    encoder_.encode(bytes);
  }
  // The coder's last bytes sit in the buffer until flushed, so the flush comes after the encoder's
  // own finish.
  void finish() override {
    encoder_.finish();
    output_.flush();
  }

 private:
  // Declared before encoder_ so it is constructed first, since the encoder holds a reference to
  // it.
  FrameOutput output_;
  PpmdEncoder encoder_;
};

class PpmdBlockDecoder final : public BlockDecoder {
 public:
  PpmdBlockDecoder(FrameReader& frames, const PpmdParams& params) : input_(frames), decoder_(params, input_) {
    try {
      // The stream's first bytes are read here, so input that cannot start a stream fails as soon
      // as the block decoder is made.
      decoder_.start();
    } catch (const PpmdError& error) {
      throw ppmd_error_to_io(error);
    }
  }
  std::size_t read(std::span<std::uint8_t> buffer) override {
    try {
      return decoder_.decode(buffer);
    } catch (const PpmdError& error) {
      throw ppmd_error_to_io(error);
    }
  }

 private:
  // Declared before decoder_ for the same reason as output_: the decoder reads through it.
  FrameInput input_;
  PpmdDecoder decoder_;
};

}  // namespace

std::unique_ptr<BlockEncoder> make_ppmd_encoder(FrameWriter& out, std::uint8_t order, std::uint32_t memory_size) {
  try {
    return std::make_unique<PpmdBlockEncoder>(out, PpmdParams{order, memory_size});
  } catch (const PpmdError& error) {
    throw IoError(IoErrorKind::Other, error.what());
  }
}

std::unique_ptr<BlockDecoder> make_ppmd_decoder(FrameReader& in, std::uint8_t order, std::uint32_t memory_size) {
  return std::make_unique<PpmdBlockDecoder>(in, PpmdParams{order, memory_size});
}

}  // namespace dorvex
