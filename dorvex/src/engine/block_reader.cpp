/*
 * Decodes an archive body according to its body method. Stored bytes pass straight through, and a
 * zstd stream goes through one decoder made at construction. Engine blocks are opened one by one
 * from their EngineId header, each decoded through its own frame reader. read drives the block
 * form: it opens a block when none is open and reads until that block's decoder ends. It then
 * closes the block, checking that its frames end too, and loops until the end byte.
 */
#include "engine/block_reader.h"

#include <array>
#include <vector>

#include "dorvex/io_error.h"
#include "engine/lzma2_codec.h"
#include "engine/ppmd_block.h"
#include "engine/zstd_codec.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

IoError invalid(const char* text) { return IoError(IoErrorKind::InvalidData, text); }

bool lzma2_header_ok(std::uint32_t dictionary, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb) {
  // Example: lc 3, lp 0, pb 2 with an 8 MiB dictionary passes; lc 3 with lp 2 fails, since lc + lp
  // must stay within 4.
  return pb <= 4 && lc <= 4 && lp <= 4 && lc + lp <= 4 && dictionary >= 4096 && dictionary <= 1610612736u;
}

bool ppmd_header_ok(std::uint8_t order, std::uint32_t memory, std::uint8_t restoration) {
  return order >= 2 && order <= 16 && memory >= 65536 && memory <= 1073741824u && restoration == 0;
}

}  // namespace

BlockReader::BlockReader(BodyMethod method, ByteReader& source) : method_(method), source_(&source) {
  if (method == BodyMethod::zstd_stream) stream_decoder_ = std::make_unique<ZstdDecoder>(source);
}

BlockReader::~BlockReader() = default;

void BlockReader::open_block() {
  ByteReader& source = *source_;
  source_ = nullptr;  // given back only when the block opens cleanly
  std::array<std::uint8_t, 1> engine{};
  read_exact(source, engine);
  if (engine[0] == 0x00) {
    // After the end byte one more read must yield nothing; any further byte is treated as damage.
    if (read_up_to(source, engine) != 0) throw invalid("data after the last block (damaged archive)");
    finished_ = true;
    source_ = &source;
    return;
  }
  // The frame reader sits between the source and the block's decoder, which reads only through it.
  auto frames = std::make_unique<FrameReader>(source);
  if (engine[0] == 0x01) {
    block_decoder_ = std::make_unique<ZstdDecoder>(*frames);
    current_block_ = EngineSpec::zstd(19);
  } else if (engine[0] == 0x02) {
    // LZMA2 header after the engine byte, 7 bytes: the dictionary as u32 little-endian, then lc,
    // lp and pb.
    std::array<std::uint8_t, 7> header{};
    read_exact(source, header);
    const auto dictionary = load_le<std::uint32_t>(header);
    const std::uint8_t lc = header[4], lp = header[5], pb = header[6];
    if (!lzma2_header_ok(dictionary, lc, lp, pb)) throw invalid("invalid LZMA2 parameters (damaged archive)");
    block_decoder_ = std::make_unique<Lzma2Decoder>(*frames, lzma2_options(dictionary, lc, lp, pb, false));
    current_block_ = EngineSpec::lzma2(dictionary, lc, lp, pb);
  } else if (engine[0] == 0x03) {
    std::array<std::uint8_t, 6> header{};
    read_exact(source, header);
    const std::uint8_t order = header[0];
    // PPMd header, 6 bytes: the order, the memory size as u32 little-endian in bytes 1-4, then a
    // byte that must be 0.
    const auto memory = load_le<std::uint32_t>(std::span(header).subspan(1, 4));
    if (!ppmd_header_ok(order, memory, header[5])) throw invalid("invalid PPMd parameters (damaged archive)");
    block_decoder_ = make_ppmd_decoder(*frames, order, memory);
    current_block_ = EngineSpec::ppmd(order, memory);
  } else {
    throw invalid("unknown compression engine (archive made by a newer dorvex?)");
  }
  // The frames are kept only once the parameters pass; a throw above leaves source_ null and no
  // block open.
  frames_ = std::move(frames);
  ++blocks_started_;
  source_ = &source;
}

void BlockReader::close_block() {
  block_decoder_.reset();
  std::vector<std::uint8_t> scratch(8192);
  // The decoder ending is not enough: its frames must be exhausted too, or bytes were left inside
  // the block.
  if (frames_->read(scratch) != 0) throw invalid("unexpected data after the end of a compressed block");
  frames_.reset();
}

std::size_t BlockReader::read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  switch (method_) {
    case BodyMethod::stored:
      return source_->read(buffer);
    case BodyMethod::zstd_stream:
      return stream_decoder_->read(buffer);
    case BodyMethod::engine_blocks:
      break;
  }
  for (;;) {
    if (finished_) return 0;
    if (!block_decoder_) {
      // source_ is null only after open_block threw, so the reader stays failed.
      if (source_ == nullptr) throw invalid("block reader in a bad state");
      open_block();
      continue;
    }
    const std::size_t got = block_decoder_->read(buffer);
    if (got > 0) return got;
    // A 0 from the decoder ends this block, and the loop opens the next, so the caller never sees
    // a 0 at a block boundary.
    close_block();
  }
}

}  // namespace dorvex
