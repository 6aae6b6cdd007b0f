/*
 * Checks the compression bodies from both ends: streams written by BodyWriter, ZstdEncoder and
 * FrameWriter are decoded by decode_body or BlockReader and, where a standard tool exists, by the
 * zstd or xz command, while damaged or hand-cut bodies must fail with an exact IoError kind and
 * text. As these cases show, an engine-blocks block is an engine header followed by frames, each a
 * 4-byte little-endian length and that many bytes, ending with a zero-length frame. The helpers
 * block_body, block_payload and reframe build a block, strip its header and framing, and re-cut
 * it, so one payload can be tried under many framings and headers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zstd.h>

#include "engine/block_reader.h"
#include "engine/body_writer.h"
#include "engine/zstd_codec.h"
#include "support/archive_builder.h"
#include "support/body_bytes.h"
#include "support/run_command.h"
#include "support/scratch_dir.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;

// Shared LZMA2 spec: 1 MiB dictionary, lc=3, lp=0, pb=2, matching the xz filter string it is
// paired with below.
const EngineSpec kLzma2 = EngineSpec::lzma2(1 << 20, 3, 0, 2);

const std::vector<TestEntry> kEntries = {
    {"docs", std::nullopt},
    {"docs/a.txt", "abc"},
    {"docs/big.txt", std::string(40000, 'x') + "tail"},
    {"empty", ""},
};

std::vector<std::uint8_t> to_vector(const std::string& text) { return {text.begin(), text.end()}; }

// The record stream arrives in two writes split after its tenth byte, so the encoder must join
// input cut mid-record, and this is checked with two workers at levels 1 to 3.
TEST(ZstdBody, DecodedByZstdToolEqualsStoredRecordStream) {
  const std::vector<std::uint8_t> records = record_stream(kEntries);
  ScratchDir dir;
  for (const int level : {1, 2, 3}) {
    VectorWriter out;
    BodyWriter body(out, BodyMethod::zstd_stream, level);
    body.enable_workers(2);
    body.write(std::span(records).first(10));
    body.write(std::span(records).subspan(10));
    body.finish();
    const auto file = dir / ("body" + std::to_string(level) + ".zst");
    write_file_bytes(file, out.bytes());
    const CommandResult decoded = run_command("zstd -q -dc " + file.string());
    EXPECT_EQ(decoded.exit_code, 0);
    EXPECT_EQ(decoded.output, records) << "level " << level;
    EXPECT_EQ(decode_body(BodyMethod::zstd_stream, out.bytes()), records);
  }
}

// Each pass uses a fresh encoder on the same writer, so out holds two complete frames back to
// back; a zstd stream may be such a sequence and must decode to both texts joined.
TEST(ZstdBody, TwoFramesDecodeToTheirConcatenation) {
  VectorWriter out;
  for (const char* part : {"first part,", "second part"}) {
    ZstdEncoder encoder(out, 3);
    encoder.write(to_vector(part));
    encoder.finish();
  }
  EXPECT_EQ(decode_body(BodyMethod::zstd_stream, out.bytes()), to_vector("first part,second part"));
  std::vector<std::uint8_t> cut = out.bytes();
  // Dropping the last byte leaves the second frame unfinished, which must be reported as
  // UnexpectedEof, not as bad data.
  cut.pop_back();
  const IoError error = io_error_of([&] { decode_body(BodyMethod::zstd_stream, cut); });
  EXPECT_EQ(error.kind(), IoErrorKind::UnexpectedEof);
  EXPECT_STREQ(error.what(), "incomplete frame");
  ZstdEncoder finished(out, 3);
  finished.finish();
  EXPECT_EQ(io_error_of([&] { finished.write(to_vector("late")); }).text(), "encoder is finished");
}

// window_of reads the window descriptor: a byte of 0x88 gives exponent 17, so the base is
// 2^(10+17) = 2^27, and its low three bits, 0, add no eighths; level 15 must give exactly that,
// level 14 less.
TEST(ZstdBody, LevelFifteenWidensTheWindow) {
  // From the frame header: the descriptor byte after the magic number (checksum bit 2, single-segment bit 5),
  // then the window descriptor (exponent above 10 in bits 3-7, eighths in bits 0-2).
  const auto window_of = [](int level) {
    VectorWriter out;
    ZstdEncoder encoder(out, level);
    encoder.write(prose(5000));
    encoder.finish();
    const std::vector<std::uint8_t>& frame = out.bytes();
    // frame[5] is the window descriptor only while the single-segment bit checked next is clear,
    // since the format leaves the descriptor out otherwise.
    EXPECT_EQ(frame[4] & 0x04, 0x04) << "content checksum";
    EXPECT_EQ(frame[4] & 0x20, 0) << "streamed frames carry a window descriptor";
    const std::uint64_t base = 1ull << (10 + (frame[5] >> 3));
    return base + base / 8 * (frame[5] & 7);
  };
  EXPECT_EQ(window_of(15), 1ull << 27);
  EXPECT_LT(window_of(14), 1ull << 27);
}

// A paused pack lets zstd's workers end their jobs (settle) mid-stream, and again while the frame ends; the
// stream goes on after each and decodes whole, by zstd's own tool too. Level 15 has jobs of its own size.
TEST(ZstdBody, AStreamSettledOnTheWayDecodesWhole) {
  // 3 MiB of text cut into two halves of 1572864 bytes, so the mid-stream settle falls between two
  // equal writes.
  const std::vector<std::uint8_t> text = prose(3 << 20);
  const auto half = std::span(text).first(text.size() / 2);
  ScratchDir dir;
  for (const int level : {3, 15}) {
    VectorWriter out;
    ZstdEncoder encoder(out, level);
    encoder.enable_workers(2);
    unsigned settled = 0;
    // pace's callback runs at each wait for the workers; every call is counted but only the first
    // settles, so the settle it starts cannot set off more.
    encoder.pace([&] {
      if (++settled == 1) encoder.settle();  // a pause at the first wait for the workers
    });
    encoder.settle();
    encoder.write(half);
    encoder.settle();
    encoder.write(std::span(text).subspan(half.size()));
    encoder.finish();
    encoder.settle();
    const auto file = dir / ("settled" + std::to_string(level) + ".zst");
    write_file_bytes(file, out.bytes());
    EXPECT_EQ(run_command("zstd -q -dc " + file.string()).output, text) << "level " << level;
    EXPECT_EQ(decode_body(BodyMethod::zstd_stream, out.bytes()), text) << "level " << level;
    // its small jobs keep the workers busy enough that the encoder waited for them, and settled there
    if (level == 15) {
      EXPECT_GT(settled, 0u);
    }
  }
}

// Below a pack's encoder lies a writer that passes the job's checkpoint between pieces of what it writes, so a
// pause may settle the encoder in the middle of writing the encoder's own output. What that settle makes comes
// after the output being written, not inside it. Level 15 is level 4's.
TEST(ZstdBody, ASettleInsideAWriteOfItsOutputKeepsTheOrder) {
  // Passes a checkpoint in the middle of every write, which settles the encoder unless it is settling already,
  // as a paused job's checkpoint does.
  class CheckpointInTheMiddle final : public ByteWriter {
   public:
    explicit CheckpointInTheMiddle(ByteWriter& out) : out_(out) {}
    // A write of n bytes passes n/2 bytes, then the checkpoint, then the rest: 5 bytes go as 2,
    // the settle, then 3.
    void write(std::span<const std::uint8_t> bytes) override {
      const std::size_t half = bytes.size() / 2;
      out_.write(bytes.first(half));
      // settle writes the encoder's output back through this same writer, so without settling_
      // that nested write would reach the checkpoint and settle again inside the settle.
      if (settle && !settling_) {
        settling_ = true;
        settle();
        settling_ = false;
        ++settled;
      }
      out_.write(bytes.subspan(half));
    }
    std::function<void()> settle;
    unsigned settled = 0;

   private:
    ByteWriter& out_;
    bool settling_ = false;
  };
  const std::vector<std::uint8_t> data = noise(6 << 20);
  VectorWriter out;
  CheckpointInTheMiddle paced(out);
  ZstdEncoder encoder(paced, 15);
  encoder.enable_workers(2);
  // Set only after the encoder is built, because the encoder takes paced at construction and the
  // callback needs the encoder.
  paced.settle = [&] { encoder.settle(); };
  // 6 MiB splits into exactly six 1 MiB writes, so no subspan runs past the end.
  for (std::size_t at = 0; at < data.size(); at += 1 << 20) encoder.write(std::span(data).subspan(at, 1 << 20));
  encoder.finish();
  EXPECT_GT(paced.settled, 1u);
  EXPECT_EQ(decode_body(BodyMethod::zstd_stream, out.bytes()), data);
}

// Each spec is paired with an xz --lzma2 filter holding the same dictionary, lc, lp and pb, since
// a raw stream carries no header giving xz these values.
TEST(Lzma2Block, DecodedByXzRaw) {
  ScratchDir dir;
  struct Case {
    EngineSpec spec;
    std::string filter;
  };
  const std::vector<Case> cases = {
      {kLzma2, "dict=1MiB,lc=3,lp=0,pb=2"},
      {EngineSpec::lzma2(65536, 0, 2, 0), "dict=64KiB,lc=0,lp=2,pb=0"},
  };
  const std::vector<std::uint8_t> data = prose(600000);
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> body = block_body(data, c.spec);
    EXPECT_EQ(std::vector<std::uint8_t>(body.begin(), body.begin() + 8), write_engine_header(c.spec));
    const auto file = dir / "block.lzma2";
    // block_payload with a header size of 8 yields the bare LZMA2 stream that xz raw mode expects.
    write_file_bytes(file, block_payload(body, 8));
    const CommandResult decoded = run_command("xz -q -dc --format=raw --lzma2=" + c.filter + " " + file.string());
    EXPECT_EQ(decoded.exit_code, 0) << c.filter;
    EXPECT_EQ(decoded.output, data) << c.filter;
    EXPECT_EQ(decode_body(BodyMethod::engine_blocks, body), data);
  }
}

// A block header may ask for the largest dictionary a reader accepts (1.5 GiB) over a few hundred KiB of data:
// the decoder's memory grows with the data it writes into the dictionary, not with the size the header names.
TEST(Lzma2Block, AHugeDictionaryInTheHeaderTakesMemoryOnlyForTheData) {
  const std::vector<std::uint8_t> data = prose(300000);
  const std::vector<std::uint8_t> body = block_body(data, kLzma2);
  // The swapped header names 1610612736 bytes (1.5 GiB), while the stream fills a dictionary with
  // only about 300000 bytes.
  const std::vector<std::uint8_t> crafted =
      reframe(write_engine_header(EngineSpec::lzma2(1610612736, 3, 0, 2)), block_payload(body, 8), {});
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(decode_body(BodyMethod::engine_blocks, crafted), data);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss counts KiB on Linux, so the limit is 64 MiB of peak growth, far below the 1.5 GiB
  // the header names.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB more at the peak";
}

TEST(EngineBlocks, SeveralBlocksAndTheirDescriptors) {
  VectorWriter out;
  BodyWriter body(out, BodyMethod::engine_blocks);
  EXPECT_EQ(io_error_of([&] { body.write(to_vector("x")); }).text(), "no block started");
  body.start_block(kLzma2, 1);
  body.write(to_vector("lzma2 data "));
  body.start_block(EngineSpec::zstd(3), 2);
  body.write(to_vector("zstd data"));
  body.finish();

  SpanReader source(out.bytes());
  BlockReader reader(BodyMethod::engine_blocks, source);
  // Before the first read no header has been parsed, so the reader reports the continue_block
  // placeholder.
  EXPECT_EQ(reader.current_block(), EngineSpec::continue_block());
  // 11 is the length of 'lzma2 data ', so the first read ends exactly where the first block's data
  // ends, and the second returns the 9 bytes of 'zstd data'.
  std::vector<std::uint8_t> buffer(11);
  ASSERT_EQ(reader.read(buffer), 11u);
  EXPECT_EQ(reader.blocks_started(), 1u);
  EXPECT_EQ(reader.current_block(), kLzma2);
  ASSERT_EQ(reader.read(buffer), 9u);
  EXPECT_EQ(reader.blocks_started(), 2u);
  EXPECT_EQ(reader.current_block(), EngineSpec::zstd(19)) << "zstd blocks do not store their level";
  EXPECT_EQ(reader.read(buffer), 0u);
  EXPECT_EQ(reader.read(buffer), 0u);
}

TEST(EngineBlocks, EmptyBodyAndEmptyBlock) {
  VectorWriter out;
  BodyWriter(out, BodyMethod::engine_blocks).finish();
  EXPECT_EQ(out.bytes(), std::vector<std::uint8_t>{0x00});
  SpanReader source(out.bytes());
  BlockReader reader(BodyMethod::engine_blocks, source);
  std::vector<std::uint8_t> buffer(4);
  EXPECT_EQ(reader.read(buffer), 0u);
  EXPECT_EQ(reader.blocks_started(), 0u);
  EXPECT_EQ(reader.current_block(), EngineSpec::continue_block());

  // An empty zstd block still holds one frame: a one-byte header, a 4-byte length read at offset
  // 1, the frame, a zero length and an end byte, so an n-byte frame makes n + 10 bytes.
  const std::vector<std::uint8_t> empty_zstd = block_body({}, EngineSpec::zstd(3));
  const std::size_t frame = load_le<std::uint32_t>(std::span(empty_zstd).subspan(1));
  EXPECT_EQ(empty_zstd.size(), 1 + 4 + frame + 4 + 1) << "header, one short frame, zero frame, end byte";
  EXPECT_TRUE(decode_body(BodyMethod::engine_blocks, empty_zstd).empty());
}

// FrameWriter cuts input into frames of at most 262144 bytes and ends with a zero-length frame:
// 262145 bytes give a full frame, a 1-byte frame and the zero; no input gives the zero alone.
TEST(EngineBlocks, FrameWriterCutsExactFrames) {
  struct Case {
    std::size_t bytes;
    std::vector<std::uint32_t> frames;
  };
  for (const Case& c : std::vector<Case>{{262144, {262144, 0}}, {262145, {262144, 1, 0}}, {0, {0}}, {5, {5, 0}}}) {
    VectorWriter out;
    FrameWriter frames(out);
    frames.write(std::vector<std::uint8_t>(c.bytes, 1));
    frames.finish();
    std::vector<std::uint32_t> lengths;
    std::span<const std::uint8_t> rest(out.bytes());
    while (!rest.empty()) {
      lengths.push_back(load_le<std::uint32_t>(rest));
      rest = rest.subspan(4 + lengths.back());
    }
    EXPECT_EQ(lengths, c.frames) << c.bytes;
  }
}

TEST(EngineBlocks, ReaderFraming) {
  const std::vector<std::uint8_t> data = noise(1200000);
  const std::vector<std::uint8_t> zstd_body = block_body(data, EngineSpec::zstd(1));
  const std::vector<std::uint8_t> zstd_payload = block_payload(zstd_body, 1);
  const std::vector<std::uint8_t> zstd_header = {0x01};
  const std::vector<std::uint8_t> text = prose(100000);
  const std::vector<std::uint8_t> lzma_body = block_body(text, kLzma2);
  const std::vector<std::uint8_t> lzma_payload = block_payload(lzma_body, 8);
  const std::vector<std::uint8_t> lzma_header(lzma_body.begin(), lzma_body.begin() + 8);

  // With false, reframe leaves out the end byte (see the 'missing end byte' case), and the whole
  // payload goes in one frame.
  std::vector<std::uint8_t> lzma_stray = reframe(lzma_header, lzma_payload, {lzma_payload.size()}, false);
  lzma_stray.resize(lzma_stray.size() - 4);  // the stray byte goes in a frame of its own after the stream
  // A frame of length 1 (little-endian 1,0,0,0) holding 0x5A, then a zero-length frame and the end
  // byte, so the only fault is the byte after the LZMA2 stream's end.
  lzma_stray.insert(lzma_stray.end(), {1, 0, 0, 0, 0x5A, 0, 0, 0, 0, 0});
  std::vector<std::uint8_t> zstd_stray = zstd_header;
  {
    // Here the stray byte sits inside the frame data right after a complete zstd stream; since
    // zstd frames may follow one another, the decoder takes it as a new frame and reports that
    // frame incomplete.
    const std::vector<std::uint8_t> small = block_payload(block_body(to_vector("small"), EngineSpec::zstd(3)), 1);
    std::vector<std::uint8_t> with_byte = small;
    with_byte.push_back(0x5A);
    zstd_stray = reframe(zstd_header, with_byte, {});
  }
  // 1048577 is one byte over 1 MiB; the 'largest frame' case accepts 1048576, so the limit sits
  // exactly at 1 MiB.
  std::vector<std::uint8_t> oversized = reframe(zstd_header, zstd_payload, {1048577});
  std::vector<std::uint8_t> cut_frame = reframe(zstd_header, zstd_payload, {262144});
  // Keeps the header, the first length and 1000 of that frame's 262144 bytes, so the data stops
  // inside a frame.
  cut_frame.resize(1 + 4 + 1000);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> body;
    std::optional<IoErrorKind> kind;  // nothing: decodes to the data
    std::string text;
    const std::vector<std::uint8_t>* data;
  };
  const std::vector<Case> cases = {
      {"largest frame", reframe(zstd_header, zstd_payload, {1048576}), std::nullopt, "", &data},
      {"mixed sizes", reframe(zstd_header, zstd_payload, {1, 7, 300000, 2}), std::nullopt, "", &data},
      {"frame too large", oversized, IoErrorKind::InvalidData, "compressed block frame is too large (damaged archive)",
       nullptr},
      {"frame data cut", cut_frame, IoErrorKind::UnexpectedEof, "archive is truncated", nullptr},
      {"missing end byte", reframe(zstd_header, zstd_payload, {600000}, false), IoErrorKind::UnexpectedEof,
       "failed to fill whole buffer", nullptr},
      {"stray byte after LZMA2", lzma_stray, IoErrorKind::InvalidData,
       "unexpected data after the end of a compressed block", nullptr},
      {"stray byte after zstd", zstd_stray, IoErrorKind::UnexpectedEof, "incomplete frame", nullptr},
      {"LZMA2 frames end early", reframe(lzma_header, std::span(lzma_payload).first(lzma_payload.size() - 1), {}),
       IoErrorKind::UnexpectedEof, "premature eof", nullptr},
      {"damaged LZMA2", reframe(lzma_header, std::vector<std::uint8_t>(50, 0xEE), {}), IoErrorKind::InvalidData,
       "lzma data error", nullptr},
  };
  for (const Case& c : cases) {
    if (!c.kind) {
      EXPECT_EQ(decode_body(BodyMethod::engine_blocks, c.body), *c.data) << c.what;
      continue;
    }
    const IoError error = io_error_of([&] { decode_body(BodyMethod::engine_blocks, c.body); });
    EXPECT_EQ(error.kind(), *c.kind) << c.what;
    EXPECT_EQ(error.text(), c.text) << c.what;
  }
}

std::vector<std::uint8_t> lzma2_header(std::uint32_t dictionary, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb) {
  return write_engine_header(EngineSpec::lzma2(dictionary, lc, lp, pb));
}

// EngineSpec::ppmd takes no restoration value, so the header's last byte, which holds it, is
// overwritten.
std::vector<std::uint8_t> ppmd_header(std::uint8_t order, std::uint32_t memory, std::uint8_t restoration) {
  std::vector<std::uint8_t> header = write_engine_header(EngineSpec::ppmd(order, memory));
  header.back() = restoration;
  return header;
}

// The cases bound each value: LZMA2 dictionary 4096 to 1610612736 bytes, lc=4 with lp=0 accepted
// but lc+lp of 5 or pb of 5 refused; PPMd order 2 to 16, memory 65536 to 1073741824 bytes,
// restoration 0; and an unknown engine byte.
TEST(EngineBlocks, HeaderBounds) {
  const std::string bad_lzma2 = "invalid LZMA2 parameters (damaged archive)";
  const std::string bad_ppmd = "invalid PPMd parameters (damaged archive)";
  // An accepted PPMd header reaches the decoder, which finds no input to start from.
  const std::string ppmd_without_input = "Io error: failed to fill whole buffer";
  struct Case {
    std::vector<std::uint8_t> header;
    std::string text;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {lzma2_header(4095, 3, 0, 2), bad_lzma2},
      {lzma2_header(4096, 3, 0, 2), ""},
      {lzma2_header(1610612736, 3, 0, 2), ""},
      {lzma2_header(1610612737, 3, 0, 2), bad_lzma2},
      {lzma2_header(65536, 4, 0, 2), ""},
      {lzma2_header(65536, 3, 2, 2), bad_lzma2},
      {lzma2_header(65536, 0, 5, 0), bad_lzma2},
      {lzma2_header(65536, 3, 0, 5), bad_lzma2},
      {ppmd_header(1, 65536, 0), bad_ppmd},
      {ppmd_header(17, 65536, 0), bad_ppmd},
      {ppmd_header(2, 65535, 0), bad_ppmd},
      {ppmd_header(8, 1073741825, 0), bad_ppmd},
      {ppmd_header(8, 65536, 1), bad_ppmd},
      {ppmd_header(2, 65536, 0), ppmd_without_input},
      {ppmd_header(16, 1073741824, 0), ppmd_without_input},
      {{0x04}, "unknown compression engine (archive made by a newer dorvex?)"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> body = c.header;
    if (c.text.empty()) {
      // An accepted LZMA2 header reaches the stream, which here holds no frames at all.
      body.insert(body.end(), {0, 0, 0, 0, 0});
      EXPECT_EQ(io_error_of([&] { decode_body(BodyMethod::engine_blocks, body); }).text(), "premature eof");
      continue;
    }
    SpanReader source(body);
    BlockReader reader(BodyMethod::engine_blocks, source);
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(io_error_of([&] { reader.read(buffer); }).text(), c.text);
    // After a header error the reader stays failed: a second read does not retry the header but
    // reports the bad state.
    EXPECT_EQ(io_error_of([&] { reader.read(buffer); }).text(), "block reader in a bad state");
  }
}

// Bad PPMd values are refused when a block starts, with kind Other, and by measure_compressed_size
// as well.
TEST(EngineBlocks, PpmdParametersWhenWriting) {
  VectorWriter out;
  BodyWriter body(out, BodyMethod::engine_blocks);
  const IoError wrong = io_error_of([&] { body.start_block(EngineSpec::ppmd(1, 1 << 20), 1); });
  EXPECT_EQ(wrong.kind(), IoErrorKind::Other);
  EXPECT_EQ(wrong.text(), "Wrong PPMd parameter");
  EXPECT_EQ(io_error_of([&] { measure_compressed_size({}, EngineSpec::ppmd(8, 2063)); }).text(), "Wrong PPMd parameter");
}

// A PPMd block between an LZMA2 block and a zstd block must decode so that the three texts come
// out in order.
TEST(EngineBlocks, PpmdBlockBetweenOthersAndItsDamage) {
  const EngineSpec ppmd = EngineSpec::ppmd(8, 1 << 20);
  const std::vector<std::uint8_t> text = prose(300000);
  VectorWriter out;
  BodyWriter body(out, BodyMethod::engine_blocks);
  body.start_block(kLzma2, 1);
  body.write(to_vector("before "));
  body.start_block(ppmd, 2);
  body.write(text);
  body.start_block(EngineSpec::zstd(3), 3);
  body.write(to_vector(" after"));
  body.finish();

  std::vector<std::uint8_t> expected = to_vector("before ");
  expected.insert(expected.end(), text.begin(), text.end());
  const std::vector<std::uint8_t> after = to_vector(" after");
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(decode_body(BodyMethod::engine_blocks, out.bytes()), expected);
  EXPECT_EQ(measure_compressed_size(text, ppmd), block_body(text, ppmd).size());

  std::vector<std::uint8_t> damaged = block_body(text, ppmd);
  damaged[damaged.size() / 2] ^= 0x5A;
  const IoError error = io_error_of([&] { decode_body(BodyMethod::engine_blocks, damaged); });
  EXPECT_EQ(error.kind(), IoErrorKind::InvalidData);
  EXPECT_EQ(error.text(), "Error during PPMd decoding");
}

TEST(EngineBlocks, MeasureMatchesTheWrittenBlock) {
  // The expected empty-block size comes from libzstd directly: an empty frame with a content
  // checksum, which fits in 64 bytes, plus the 1-byte header, its 4-byte length, a zero length and
  // an end byte.
  std::vector<std::uint8_t> empty_frame(64);
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  const std::size_t empty_size = ZSTD_compress2(context, empty_frame.data(), empty_frame.size(), nullptr, 0);
  ZSTD_freeCCtx(context);
  EXPECT_EQ(measure_compressed_size({}, EngineSpec::zstd(3)), 1 + (4 + empty_size) + 4 + 1);

  for (const std::vector<std::uint8_t>& sample : {prose(300000), noise(100000)}) {
    for (const EngineSpec spec : {kLzma2, EngineSpec::zstd(9)}) {
      EXPECT_EQ(measure_compressed_size(sample, spec), block_body(sample, spec).size());
    }
  }
}

}  // namespace
}  // namespace dorvex
