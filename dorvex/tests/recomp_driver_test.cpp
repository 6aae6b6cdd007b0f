// The recompression driver: which files are candidates, where their streams start, which streams are kept,
// and that every kept list rebuilds its file exactly.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "recomp/deflate_container.h"
#include "recomp/deflate_segments.h"
#include "stream_analysis.h"
#include "support/deflate_files.h"
#include "support/media_memory_file.h"
#include "util/crc32.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

using testing::append;
using testing::deflate_sample_text;
using testing::gzip_member;

// CRC-32 of a whole byte span, in the form verify_deflate_segments takes as the file's expected
// checksum.
std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
  Crc32 crc;
  crc.update(bytes);
  return crc.value();
}

// Replays a segment list through rebuild_deflate_segments, which pulls list bytes through the
// callback as it needs them; read_exact supplies exactly the requested count from the span, and
// size is the length of file the list must produce.
std::vector<std::uint8_t> rebuild(std::span<const std::uint8_t> list, std::uint64_t size) {
  SpanReader reader(list);
  VectorWriter out;
  rebuild_deflate_segments([&](std::span<std::uint8_t> buffer) { read_exact(reader, buffer); }, out, size);
  return out.take();
}

// The segments of a list as (type, length): a literal run's length, a stream's plain length.
std::vector<std::pair<int, std::uint64_t>> segment_layout(std::span<const std::uint8_t> list) {
  std::vector<std::pair<int, std::uint64_t>> layout;
  std::size_t at = 0;
  while (at < list.size()) {
    // Each segment opens with a one-byte type; 255 ends the list and carries no length, so it is
    // recorded as (255, 0) and the walk stops there.
    const int type = list[at++];
    if (type == 255) {
      layout.emplace_back(type, 0);
      break;
    }
    // Every other type is followed by an 8-byte little-endian length: for type 0 it counts the
    // literal bytes that follow, for stream types it is the plain length.
    const auto length = load_le<std::uint64_t>(list.subspan(at));
    at += 8;
    if (type == 0) {
      at += length;
    } else {
      // A stream segment then has a 4-byte little-endian field, and the skip covers that field,
      // the plain length and as many bytes again as the field gives; e.g. length 4000 and field
      // 120 advance 4124 bytes.
      at += 4 + length + load_le<std::uint32_t>(list.subspan(at));
    }
    layout.emplace_back(type, length);
  }
  return layout;
}

// Serialises a result's list and checks that list_size() agrees with the bytes write_list actually
// emits.
std::vector<std::uint8_t> list_bytes(const RecompressedFile& result) {
  VectorWriter out;
  result.write_list(out);
  EXPECT_EQ(out.bytes().size(), result.list_size());
  return out.take();
}

// Runs the writer's sequence and checks that the kept list rebuilds the file.
std::optional<RecompressedFile> recompress_and_verify(std::span<const std::uint8_t> file, DeflateContainer kind) {
  // An empty result means no stream was kept, and it is handed back without verification.
  std::optional<RecompressedFile> result = recompress_deflate_streams(file, kind);
  if (!result) return result;
  // Verification gets the file's size and CRC and returns the result only when the list rebuilds
  // exactly that file, hence the reassignment.
  result = verify_deflate_segments(std::move(*result), file.size(), crc_of(file));
  EXPECT_TRUE(result.has_value()) << "a list the driver made does not rebuild its file";
  if (result) {
    // A second, byte-for-byte check of the rebuild, independent of verify's own size and CRC test.
    EXPECT_EQ(rebuild(list_bytes(*result), file.size()), std::vector<std::uint8_t>(file.begin(), file.end()));
  }
  return result;
}

// ZIP is accepted only for sizes from 1024 to 0x20000000 inclusive, so 1023 and 0x20000001 fail; a
// gzip head whose method byte is 0x07 instead of 0x08 is not gzip.
TEST(DeflateContainerDetection, SizesAndSignatures) {
  std::vector<std::uint8_t> zip_head{0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0};
  std::vector<std::uint8_t> pdf_head{'%', 'P', 'D', 'F', '-', '1', '.', '4'};
  std::vector<std::uint8_t> gzip_head{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> other_head{0x1F, 0x8B, 0x07, 0, 0, 0, 0, 0};
  struct Case {
    std::vector<std::uint8_t> head;
    std::uint64_t size;
    DeflateContainer expected;
  };
  const Case cases[] = {{zip_head, 1023, DeflateContainer::none},      {zip_head, 1024, DeflateContainer::zip},
                        {zip_head, 0x20000000, DeflateContainer::zip}, {zip_head, 0x20000001, DeflateContainer::none},
                        {pdf_head, 5000, DeflateContainer::pdf},       {gzip_head, 5000, DeflateContainer::gzip},
                        {other_head, 5000, DeflateContainer::none}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<std::uint8_t> bytes = c.head;
    // Padding to 2048 bytes keeps reads full whatever size is claimed, since detection is given
    // the size separately from the bytes.
    bytes.resize(2048);
    testing::MemoryFile file(bytes);
    // Starting at offset 100 shows that detection reads from the start and, on a match, leaves the
    // file rewound to 0.
    file.seek(100);
    EXPECT_EQ(detect_deflate_container(file, c.size), c.expected);
    if (c.expected != DeflateContainer::none) {
      EXPECT_EQ(file.position(), 0u);
    }
  }
  // Failing reads give none rather than an error.
  testing::MemoryFile unreadable(std::vector<std::uint8_t>(2048, 0x50));
  unreadable.fail_reads();
  EXPECT_EQ(detect_deflate_container(unreadable, 2048), DeflateContainer::none);
  EXPECT_EQ(deflate_container_name(DeflateContainer::gzip), "GZIP");
}

// The stream keyword must be followed by CRLF, LF or CR; a space is not a line end, so no
// candidate is found.
TEST(DeflateCandidates, PdfKeywordLineEnds) {
  const auto plain = deflate_sample_text(3000, 1);
  struct Case {
    std::string_view line_end;
    bool found;
  };
  for (const Case c : {Case{"\r\n", true}, Case{"\n", true}, Case{"\r", true}, Case{" ", false}}) {
    SCOPED_TRACE(std::string(c.line_end));
    const auto pdf = testing::pdf_with_stream(plain, c.line_end);
    const std::string text(pdf.begin(), pdf.end());
    // header is the offset just past the keyword and its line end; the reported candidate lies 2
    // bytes beyond it.
    const std::uint64_t header = text.find("stream") + 6 + c.line_end.size();
    const auto offsets = find_deflate_streams(pdf, DeflateContainer::pdf);
    if (c.found) {
      EXPECT_EQ(offsets, std::vector<std::uint64_t>{header + 2});
    } else {
      EXPECT_TRUE(offsets.empty());
    }
  }
}

TEST(DeflateCandidates, GzipHeaderFlags) {
  const auto plain = deflate_sample_text(2000, 2);
  struct Case {
    std::uint8_t flags;
    std::uint64_t header;
  };
  // extra: 2 + 4 bytes; name: 9; comment: 10; header CRC: 2
  for (const Case c :
       {Case{0, 10}, Case{0x04, 16}, Case{0x08, 19}, Case{0x10, 20}, Case{0x02, 12}, Case{0x1E, 37}, Case{0xE0, 10}}) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    const auto file = testing::gzip_member(plain, c.flags);
    // Worked: flags 0x1E set header CRC, extra, name and comment, so 10 + 2 + 6 + 9 + 10 = 37;
    // flags 0xE0 add no field, so the stream still starts at 10.
    EXPECT_EQ(find_deflate_streams(file, DeflateContainer::gzip), std::vector<std::uint64_t>{c.header});
    const auto result = recompress_and_verify(file, DeflateContainer::gzip);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stream_count, 1u);
  }
  // A file name without its terminator carries the header past the end.
  std::vector<std::uint8_t> unterminated{0x1F, 0x8B, 0x08, 0x08, 0, 0, 0, 0, 0, 3};
  // Flag byte 0x08 announces a name, but the 'n' padding up to 40 bytes holds no zero terminator,
  // so no offset may be reported.
  unterminated.resize(40, 'n');
  EXPECT_TRUE(find_deflate_streams(unterminated, DeflateContainer::gzip).empty());
}

TEST(DeflateCandidates, ZipLocalHeadersOfDeflateEntriesOnly) {
  auto zip = testing::zip_with_streams({deflate_sample_text(2000, 3), deflate_sample_text(2000, 4)});
  EXPECT_EQ(find_deflate_streams(zip, DeflateContainer::zip).size(), 2u);
  // method 0 in both local headers
  for (std::size_t i = 0; i + 4 <= zip.size(); ++i) {
    // Each local header is found by its little-endian signature, and zeroing the low byte of the
    // method field at offset 8 turns method 8 into 0; with no candidate left, recompress returns
    // no result.
    if (load_le<std::uint32_t>(std::span(zip).subspan(i)) == 0x04034B50) zip[i + 8] = 0;
  }
  EXPECT_TRUE(find_deflate_streams(zip, DeflateContainer::zip).empty());
  EXPECT_FALSE(recompress_deflate_streams(zip, DeflateContainer::zip).has_value());
}

TEST(DeflateDriver, KeepsEveryZipStreamAndRebuildsTheFile) {
  const auto zip = testing::zip_with_streams({deflate_sample_text(4000, 5), deflate_sample_text(6000, 6)});
  const auto result = recompress_and_verify(zip, DeflateContainer::zip);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->stream_count, 2u);
  // plain_total sums the plain lengths of the kept streams: 4000 + 6000.
  EXPECT_EQ(result->plain_total, 10000u);
  const auto layout = segment_layout(list_bytes(*result));
  ASSERT_EQ(layout.size(), 6u);  // header, stream, header, stream, central directory, end
  // The first literal run is the first entry's local header as zip_with_streams writes it.
  EXPECT_EQ(layout[0], std::make_pair(0, std::uint64_t{40}));
  EXPECT_EQ(layout[1], std::make_pair(1, std::uint64_t{4000}));
  EXPECT_EQ(layout[3], std::make_pair(1, std::uint64_t{6000}));
  EXPECT_EQ(layout[5].first, 255);
}

TEST(DeflateDriver, TwoGzipMembersAreTwoStreamsAroundTrailerAndHeader) {
  auto file = testing::gzip_member(deflate_sample_text(3000, 7));
  append(file, testing::gzip_member(deflate_sample_text(3000, 8)));
  const auto result = recompress_and_verify(file, DeflateContainer::gzip);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->stream_count, 2u);
  const auto layout = segment_layout(list_bytes(*result));
  ASSERT_EQ(layout.size(), 6u);
  // Worked: 10 bytes of first header, then 8 + 10 between the streams (the first member's 8-byte
  // trailer and the second member's header), then the final 8-byte trailer.
  EXPECT_EQ(layout[0], std::make_pair(0, std::uint64_t{10}));
  EXPECT_EQ(layout[2], std::make_pair(0, std::uint64_t{8 + 10}));
  EXPECT_EQ(layout[4], std::make_pair(0, std::uint64_t{8}));
}

TEST(DeflateDriver, StreamShorterThan64BytesIsNeverKept) {
  // Plain texts whose streams are exactly 63 and 64 bytes long, both with records small enough to pay.
  for (const std::size_t wanted : {63u, 64u}) {
    SCOPED_TRACE(wanted);
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> stream;
    // Grows the text from 40 bytes until raw deflate gives exactly the wanted stream length; the
    // ASSERT_LT stops the search if that length is never hit.
    for (std::size_t size = 40; stream.size() != wanted; ++size) {
      ASSERT_LT(size, 400u);
      plain = deflate_sample_text(size, 13);
      stream = testing::raw_deflate(plain);
    }
    const auto analysis = deflate_rebuild::analyze_deflate_stream(stream, 1u << 20, 4096);
    // The whole stream is consumed and its record is at most half its size, so only the length
    // separates the two cases: 63 is refused and 64 kept.
    ASSERT_EQ(analysis.consumed, wanted);
    ASSERT_LE(2 * analysis.record.size(), wanted);
    const auto result = recompress_and_verify(testing::gzip_member(plain), DeflateContainer::gzip);
    EXPECT_EQ(result.has_value(), wanted == 64);
  }
}

TEST(DeflateDriver, StreamEndingTheFileLeavesNoFinalRun) {
  std::vector<std::uint8_t> file;
  // A hand-made local header: signature, zeros up to byte 26, method 8 at offset 8, name length 1,
  // extra length 0, name 'a', then raw deflate running to end of file.
  append_le<std::uint32_t>(file, 0x04034B50);
  file.resize(26, 0);
  file[8] = 8;
  append_le<std::uint16_t>(file, 1);
  append_le<std::uint16_t>(file, 0);
  file.push_back('a');
  append(file, testing::raw_deflate(deflate_sample_text(3000, 10)));
  const auto result = recompress_and_verify(file, DeflateContainer::zip);
  ASSERT_TRUE(result.has_value());
  const auto layout = segment_layout(list_bytes(*result));
  ASSERT_EQ(layout.size(), 3u);
  // Worked: 4 + 22 header bytes + 2 + 2 length fields + 1 name byte = 31; the stream is last, so
  // only the end marker follows it.
  EXPECT_EQ(layout[0], std::make_pair(0, std::uint64_t{31}));
  EXPECT_EQ(layout[1].first, 1);
  EXPECT_EQ(layout[2].first, 255);
}

TEST(DeflateDriver, PlainTextBudgetIsFourTimesTheFileButAtLeast256MiB) {
  constexpr std::uint64_t kMiB = 1 << 20;
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {1024, 256 * kMiB}, {64 * kMiB, 256 * kMiB}, {64 * kMiB + 1, 256 * kMiB + 4}, {512 * kMiB, 2048 * kMiB}};
  // Budget is max(4 × size, 256 MiB): 64 MiB × 4 is exactly the floor, one byte more gives 256 MiB
  // + 4, and 512 MiB gives 2048 MiB.
  for (const auto& [file, budget] : cases) EXPECT_EQ(plain_text_budget(file), budget) << file;
}

// Far beyond four times their file, yet within the budget's floor: kept whole.
TEST(DeflateDriver, StreamsThatInflateManyTimesTheirFileAreKeptWhole) {
  const std::vector<std::uint8_t> document = testing::document_markup(60000, 11);
  const std::vector<std::uint8_t> styles = testing::document_markup(3000, 12);
  const struct {
    std::vector<std::uint8_t> file;
    DeflateContainer kind;
    std::uint64_t plain;
    std::uint32_t streams;
  } cases[] = {
      {testing::zip_with_streams({styles, document}), DeflateContainer::zip, document.size() + styles.size(), 2},
      {gzip_member(document, 0, 9), DeflateContainer::gzip, document.size(), 1},
      {testing::gzip_of_zeros(8 << 20), DeflateContainer::gzip, 8 << 20, 1},
  };
  for (const auto& c : cases) {
    const auto result = recompress_and_verify(c.file, c.kind);
    ASSERT_TRUE(result.has_value());
    // Each file inflates to at least five times its size, beyond four times the file, yet all of
    // it is kept because the 256 MiB floor still covers it.
    EXPECT_GE(result->plain_total, 5 * c.file.size());
    EXPECT_EQ(result->plain_total, c.plain);
    EXPECT_EQ(result->stream_count, c.streams);
  }
}

TEST(DeflateDriver, VerificationRefusesListsThatDoNotRebuildTheFile) {
  const auto file = testing::gzip_member(deflate_sample_text(3000, 12));
  const auto result = recompress_deflate_streams(file, DeflateContainer::gzip);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(verify_deflate_segments(*result, file.size(), crc_of(file)).has_value());
  // Flipping the low bit of the CRC, or claiming one byte more or less, must make the same list
  // fail.
  EXPECT_FALSE(verify_deflate_segments(*result, file.size(), crc_of(file) ^ 1).has_value());
  EXPECT_FALSE(verify_deflate_segments(*result, file.size() + 1, crc_of(file)).has_value());
  EXPECT_FALSE(verify_deflate_segments(*result, file.size() - 1, crc_of(file)).has_value());
  RecompressedFile damaged = *result;
  // One flipped bit in byte 3 of the first stream's record must change the rebuild, and
  // verification must catch it.
  damaged.streams[0].record[3] ^= 0x40;
  EXPECT_FALSE(verify_deflate_segments(damaged, file.size(), crc_of(file)).has_value());
}

// A job's cancel reaches the analysis and the verification of one stream through the hook, which throws: the
// work stops at the next block after the cancel, not when the stream is done (a large stream is seconds of work).
struct Stopped {};

// Test hook: the call numbered cancel_at only marks the cancel and notes the time, and the next
// call throws Stopped, so a count of one call after the cancel shows the work checked the hook
// once more before it stopped.
class CancelAtCall {
 public:
  explicit CancelAtCall(int call) : cancel_at_(call) {}
  void operator()() {
    ++calls_;
    if (cancelled_) {
      stopped_at_ = std::chrono::steady_clock::now();
      throw Stopped{};
    }
    if (calls_ == cancel_at_) {
      cancelled_ = true;
      cancelled_at_ = std::chrono::steady_clock::now();
    }
  }
  // Calls of the hook from the cancel to the stop, the cancelling one not counted.
  int calls_after_cancel() const { return calls_ - cancel_at_; }
  // Time from marking the cancel to the throw; it is meaningful only once Stopped has been thrown.
  double seconds_to_stop() const { return std::chrono::duration<double>(stopped_at_ - cancelled_at_).count(); }

 private:
  int cancel_at_;
  int calls_ = 0;
  bool cancelled_ = false;
  std::chrono::steady_clock::time_point cancelled_at_{};
  std::chrono::steady_clock::time_point stopped_at_{};
};

TEST(DeflateDriver, ACancelStopsTheAnalysisAndTheVerificationOfAStreamAtTheNextBlock) {
  // one stream of a few hundred blocks: analysed whole, it takes seconds
  const auto large = gzip_member(deflate_sample_text(6 << 20, 3));
  // A cancel at the first call and at a later one, deep in the stream.
  for (const int cancel_at : {1, 40}) {
    CancelAtCall hook(cancel_at);
    // std::ref passes the hook itself, so its counters and times are visible here after the throw;
    // a copy would leave them untouched.
    EXPECT_THROW(recompress_deflate_streams(large, DeflateContainer::gzip, std::ref(hook)), Stopped) << cancel_at;
    EXPECT_EQ(hook.calls_after_cancel(), 1) << cancel_at;
    // generous: one block takes milliseconds, the rest of the stream far more than this
    EXPECT_LT(hook.seconds_to_stop(), 0.5) << cancel_at;
  }
  const auto small = gzip_member(deflate_sample_text(1 << 20, 4));
  auto result = recompress_deflate_streams(small, DeflateContainer::gzip);
  ASSERT_TRUE(result.has_value());
  CancelAtCall hook(1);
  // Verification reaches the same hook, so a cancel at its first call stops it one call later.
  EXPECT_THROW(verify_deflate_segments(std::move(*result), small.size(), crc_of(small), std::ref(hook)), Stopped);
  EXPECT_EQ(hook.calls_after_cancel(), 1);
}

}  // namespace
}  // namespace dorvex
