// Deflate recompression through the archive: the writer keeps ZIP, gzip and PDF files as segment lists at
// levels 4 and 5 and extraction rebuilds them exactly; damaged lists fail with the reader's messages.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "archive/container.h"
#include "cabac_codec.h"
#include "dorvex/archive_error.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "recomp/deflate_segments.h"
#include "reconstruction_record.h"
#include "stream_analysis.h"
#include "support/deflate_files.h"
#include "support/fake_console.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

class RecompArchive : public ::testing::Test {
 protected:
  std::string pack(std::uint8_t level) {
    std::string output;
    HookConsole console([&](std::string_view line) { output += line; });
    ArchiveOptions options = pack_options(archive_, {source_}, level);
    options.quiet = false;
    create_archive(options, console);
    return output;
  }

  std::optional<ArchiveError> extract() {
    fs::remove_all(dest_);
    try {
      extract_archive(unpack_options(archive_, dest_), std::nullopt, console_);
    } catch (const ArchiveError& error) {
      return error;
    }
    return std::nullopt;
  }

  ScratchDir dir_;
  fs::path source_ = dir_ / "docs";
  fs::path archive_ = dir_ / "a.dvx";
  fs::path dest_ = dir_ / "out";
  FakeConsole console_;
};

TEST_F(RecompArchive, ContainersAreRecompressedAtLevels4And5AndRebuiltExactly) {
  dir_.make_folder("docs");
  auto gzip = gzip_member(deflate_sample_text(20000, 1));
  append(gzip, gzip_member(deflate_sample_text(9000, 2), 0x08));
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"two.gz", gzip},
      {"pair.zip", zip_with_streams({deflate_sample_text(12000, 3), deflate_sample_text(5000, 4)})},
      {"paper.pdf", pdf_with_stream(deflate_sample_text(15000, 5), "\r\n")},
      {"notes.txt", deflate_sample_text(5000, 6)},
      {"small.gz", gzip_member(deflate_sample_text(900, 7))}};  // below 1 KiB: never tried
  for (const auto& [name, bytes] : files) write_file_bytes(source_ / name, bytes);

  for (const std::uint8_t level : {4, 5, 3}) {
    SCOPED_TRACE(static_cast<int>(level));
    const std::string output = pack(level);
    const bool recompressed = level >= 4;
    EXPECT_EQ(output.find("Adding    docs/two.gz   [GZIP 2 streams recompressed]\n") != std::string::npos,
              recompressed);
    EXPECT_EQ(output.find("Adding    docs/pair.zip   [ZIP 2 streams recompressed]\n") != std::string::npos,
              recompressed);
    EXPECT_EQ(output.find("Adding    docs/paper.pdf   [PDF 1 stream recompressed]\n") != std::string::npos,
              recompressed);
    EXPECT_NE(output.find("Adding    docs/small.gz\n"), std::string::npos);
    EXPECT_EQ(output.find("3 office/PDF/gzip file(s) had their Deflate streams recompressed.\n") != std::string::npos,
              recompressed);
    ASSERT_FALSE(extract());
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_file_bytes(dest_ / "docs" / name), bytes) << name;
  }
}

// A stream that inflates past the plain-text budget (1 GiB from about 1 MB) is cut where the budget ends and
// stays as it is, in a literal run; the status line counts only the stream before it. The memory taken stays
// far below what the whole stream would need.
TEST_F(RecompArchive, AStreamPastTheBudgetStaysLiteralAndIsNotCounted) {
  dir_.make_folder("docs");
  auto file = gzip_member(deflate_sample_text(20000, 8));
  append(file, gzip_of_zeros(std::uint64_t{1} << 30));
  write_file_bytes(source_ / "bomb.gz", file);
  const std::string output = pack(4);
  EXPECT_NE(output.find("Adding    docs/bomb.gz   [GZIP 1 stream recompressed]\n"), std::string::npos) << output;
  EXPECT_NE(output.find("1 office/PDF/gzip file(s) had their Deflate streams recompressed.\n"), std::string::npos);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 1L << 20) << "peak KiB";
  ASSERT_FALSE(extract());
  EXPECT_EQ(read_file_bytes(dest_ / "docs" / "bomb.gz"), file);
}

// The plain text of a recompressed file is in memory once while it is analysed, verified and written: packing a
// gzip file of 128 MiB of zeros (about 128 KB) takes less than one and a half copies of it.
TEST_F(RecompArchive, APlainTextIsHeldOnceWhileItIsVerifiedAndWritten) {
  constexpr std::uint64_t kPlain = std::uint64_t{128} << 20;
  dir_.make_folder("docs");
  const auto file = gzip_of_zeros(kPlain);
  write_file_bytes(source_ / "zeros.gz", file);
  const std::uint64_t growth = memory_growth_kib([&] { pack(5); });
  EXPECT_LT(growth, 3 * (kPlain >> 10) / 2) << "peak KiB above the start";
  ASSERT_FALSE(extract());
  EXPECT_EQ(read_file_bytes(dest_ / "docs" / "zeros.gz"), file);
}

// An archive of one Deflate-filtered entry of `size` bytes whose chunk stream holds `payload`.
void write_deflate_entry_archive(const fs::path& path, std::uint64_t size, const std::vector<std::uint8_t>& payload) {
  VectorWriter out;
  const auto header = ArchiveHeader{}.bytes();
  out.write(header);
  write_record_header(out, RecordType::filtered_file, "f.zip", 1700000000, kModeFile, size);
  out.write(std::vector<std::uint8_t>{3, 2, 0});
  write_u32(out, static_cast<std::uint32_t>(payload.size()));
  out.write(payload);
  write_u32(out, 0);
  write_u32(out, 0);
  write_end_record(out, 1);
  write_file_bytes(path, out.bytes());
}

std::vector<std::uint8_t> stream_segment(std::uint64_t plain_length, std::uint32_t record_length,
                                         const std::vector<std::uint8_t>& contents = {}) {
  std::vector<std::uint8_t> out{1};
  append_le<std::uint64_t>(out, plain_length);
  append_le<std::uint32_t>(out, record_length);
  append(out, contents);
  return out;
}

std::vector<std::uint8_t> literal_segment(std::uint64_t length, std::string_view bytes) {
  std::vector<std::uint8_t> out{0};
  append_le<std::uint64_t>(out, length);
  append(out, bytes);
  return out;
}

// A record that denies every end of stream after the plain text: the rebuild would write empty blocks
// without end and stops at its own check.
std::vector<std::uint8_t> endless_blocks_record() {
  deflate_rebuild::PredictorParameters parameters;
  parameters.match_mode = deflate_rebuild::MatchMode::LiteralsOnly;
  parameters.tree_mode = deflate_rebuild::TreeMode::FixedOnly;
  parameters.max_tokens = 16386;
  parameters.zlib_compatible = true;
  deflate_rebuild::CorrectionBuffer corrections;
  for (int i = 0; i < 200; ++i) corrections.push(deflate_rebuild::CorrectionKind::EndOfStream, 1);
  return deflate_rebuild::write_reconstruction_record({parameters, deflate_rebuild::encode_corrections(corrections)});
}

TEST_F(RecompArchive, DamagedSegmentListsFailWithTheReaderMessages) {
  // A genuine stream segment: a small gzip body's plain text and record.
  const auto plain = deflate_sample_text(3000, 8);
  const auto analysis = deflate_rebuild::analyze_deflate_stream(raw_deflate(plain), 1u << 20, 4096);
  std::vector<std::uint8_t> contents = analysis.plain;
  append(contents, analysis.record);
  const auto good_stream =
      stream_segment(analysis.plain.size(), static_cast<std::uint32_t>(analysis.record.size()), contents);
  std::vector<std::uint8_t> damaged_contents = contents;
  damaged_contents.push_back(0);  // a byte after the corrections

  const std::string prefix = "Reading media data: ";
  struct Case {
    std::string what;
    std::uint64_t size;
    std::vector<std::uint8_t> payload;
    std::string message;
  };
  std::vector<Case> cases = {
      {"type 2", 4, {2}, prefix + "unknown Deflate segment type"},
      {"long run", 4, literal_segment(5, "abcde"), prefix + "Deflate segment is longer than the file"},
      {"early end", 6,
       [] {
         auto p = literal_segment(4, "abcd");
         p.push_back(255);
         return p;
       }(),
       prefix + "Deflate data has the wrong length"},
      {"plain limit", 4, stream_segment(0x20000001, 10), prefix + "Deflate segment exceeds the limits"},
      {"record limit", 4, stream_segment(10, 0x4000001), prefix + "Deflate segment exceeds the limits"},
      {"stream beyond size", analysis.consumed - 1,
       [&] {
         auto p = good_stream;
         p.push_back(255);
         return p;
       }(),
       prefix + "Deflate segment is longer than the file"},
      {"no end marker", analysis.consumed, good_stream, prefix + "unexpected end of archive (file truncated?)"},
      {"bad record", analysis.consumed,
       [&] {
         auto p = stream_segment(analysis.plain.size(), static_cast<std::uint32_t>(analysis.record.size() + 1),
                                 damaged_contents);
         p.push_back(255);
         return p;
       }(),
       prefix + "cannot rebuild a Deflate stream (VellomarErrorInternal { exit_code: InvalidCompressedWrapper"},
      {"internal check", 1000,
       [] {
         const auto record = endless_blocks_record();
         std::vector<std::uint8_t> contents{'a', 'b', 'c'};
         append(contents, record);
         return stream_segment(3, static_cast<std::uint32_t>(record.size()), contents);
       }(),
       prefix + "cannot rebuild a Deflate stream (damaged data)"},
      {"extra data", 4,
       [] {
         auto p = literal_segment(4, "abcd");
         p.push_back(255);
         p.push_back(0);
         return p;
       }(),
       "Archive is damaged (extra data after 'f.zip')."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_deflate_entry_archive(archive_, c.size, c.payload);
    const std::optional<ArchiveError> error = extract();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ArchiveErrorKind::damaged);
    EXPECT_EQ(error->message().substr(0, c.message.size()), c.message);
    EXPECT_FALSE(fs::exists(dest_ / "f.zip"));
  }

  auto good = good_stream;
  good.push_back(255);
  write_deflate_entry_archive(archive_, analysis.consumed, good);
  // The stored CRC is 0, so the rebuilt file is refused only by the CRC check after a full rebuild.
  const std::optional<ArchiveError> error = extract();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "CRC mismatch in 'f.zip': the archive is damaged. The file was not kept.");
}

}  // namespace
}  // namespace dorvex
