// The compression layer of a new archive's body, in the form its body method asks for: stored, one zstd
// stream, or engine blocks (each: EngineId header, frames, zero frame; then one end byte 0x00).
// Writes into the layer below (the EncryptWriter), which its caller finishes after finish().
// A body writer whose operation failed is not used again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "dorvex/body_method.h"
#include "engine/block_codec.h"
#include "engine/engine_spec.h"
#include "engine/frames.h"
#include "util/byte_stream.h"

namespace dorvex {

class ZstdEncoder;

class BodyWriter final : public ByteWriter {
 public:
  // level is the zstd level of the zstd-stream form. Throws IoError when its zstd context cannot be made
  // ("Cannot start compressor" for the archive writer).
  BodyWriter(ByteWriter& out, BodyMethod method, std::int32_t level = 0);
  ~BodyWriter() override;

  // zstd-stream form only: worker threads when threads >= 2 ("Cannot enable multithreading").
  void enable_workers(std::uint32_t threads);
  // The job's checkpoint, which zstd's encoders with workers pass every few milliseconds while they wait for
  // them; set before the first write or block.
  void pace(std::function<void()> checkpoint);
  // Lets zstd's workers end the jobs they have and writes out their output, so that none runs until more input
  // comes (a paused job). Called from within a write of that output (a checkpoint below), it leaves the output
  // queued behind the write.
  void settle();
  void write(std::span<const std::uint8_t> bytes) override;
  // Block form: ends the open block, writes the new block's header and opens its encoder.
  void start_block(EngineSpec spec, std::uint32_t threads);
  void finish_block();
  // Ends the zstd stream, or the last block and the block sequence.
  void finish();

 private:
  BodyMethod method_;
  ByteWriter& out_;
  std::unique_ptr<ZstdEncoder> stream_encoder_;
  std::unique_ptr<FrameWriter> frames_;
  std::unique_ptr<BlockEncoder> block_encoder_;
  std::function<void()> checkpoint_;
};

// The encoder of one block over the given frame writer, after the engine's parameter checks
// (PPMd: "Wrong PPMd parameter"); a zstd encoder with workers passes `checkpoint` (ZstdEncoder::pace).
std::unique_ptr<BlockEncoder> make_block_encoder(FrameWriter& frames, EngineSpec spec, std::uint32_t threads,
                                                 const std::function<void()>& checkpoint = {});

// How many body bytes the sample would take as one block of this engine: header, frames, zero frame and end byte.
// The sample is compressed in pieces of kTrialPiece bytes, with `between_pieces` called after each (a job's
// checkpoint, which may throw to stop the trial).
std::uint64_t measure_compressed_size(std::span<const std::uint8_t> sample, EngineSpec spec,
                                      const std::function<void()>& between_pieces = {});

// Small enough that the slowest engine takes a small part of a second over one piece.
inline constexpr std::size_t kTrialPiece = 65536;

}  // namespace dorvex
