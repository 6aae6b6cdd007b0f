// Streams from real compressors over a range of settings: each must be analysed and rebuilt exactly, the
// settings the rebuild is designed for (zlib and the tools built on it) must be kept with small records,
// and the estimates must match the compressor's true settings where the stream shows them.
//
// Record bounds were calibrated on the first working build over a 24 KiB text (worst zlib-default row 3.6%,
// worst zlib row overall 10.0%) and are kept as regression bounds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stream_analysis.h"
#include "stream_processor.h"
#include "support/external_tools.h"
#include "support/zlib_streams.h"

namespace deflate_rebuild {
namespace {

using testing::sample_text;

constexpr double bound_zlib_defaults = 0.04;  // default strategy, memLevel 8, windowBits 15: gzip, zip, PDF
constexpr double bound_zlib_any = 0.11;

struct Outcome {
  std::uint64_t consumed = 0;
  std::size_t record_size = 0;
  PredictorParameters parameters;

  bool kept() const { return consumed >= 64 && 2 * record_size <= consumed; }
  double record_share() const { return static_cast<double>(record_size) / static_cast<double>(consumed); }
};

// Analyses and rebuilds one stream; a test failure when the plain text or the rebuild is not exact.
Outcome analyse_and_rebuild(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> plain) {
  const StreamAnalysis analysis = analyze_deflate_stream(stream, 1u << 29, 4096);
  EXPECT_TRUE(std::equal(analysis.plain.begin(), analysis.plain.end(), plain.begin(), plain.end()));
  const std::vector<std::uint8_t> rebuilt = recreate_deflate_stream(analysis.plain, analysis.record, 1u << 30);
  EXPECT_EQ(rebuilt.size(), analysis.consumed);
  EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), stream.begin(),
                         stream.begin() + static_cast<std::ptrdiff_t>(std::min(rebuilt.size(), stream.size()))));
  return {analysis.consumed, analysis.record.size(), analysis.parameters};
}

const std::vector<std::uint8_t>& table_input() {
  static const std::vector<std::uint8_t> input = sample_text(24 * 1024, 7);
  return input;
}

// zlib's chain length and nice length of the greedy levels 1 to 3.
struct GreedyLevel {
  std::uint32_t max_chain;
  std::uint32_t nice_length;
};
constexpr GreedyLevel greedy_levels[] = {{4, 8}, {8, 16}, {32, 32}};

void expect_zlib_estimates(const PredictorParameters& p, int level, int window_bits, int mem_level, int strategy) {
  if (level == 0) {
    EXPECT_EQ(p.match_mode, MatchMode::StoredOnly);
    EXPECT_EQ(p.tree_mode, TreeMode::StoredOnly);
    EXPECT_EQ(p.max_tokens, 16386);
    EXPECT_EQ(p.hash_algorithm.kind, HashAlgorithm::Kind::None);
    return;
  }
  if (strategy == Z_HUFFMAN_ONLY) {
    EXPECT_EQ(p.match_mode, MatchMode::LiteralsOnly);
    return;
  }
  if (strategy == Z_RLE) {
    // Only distance-1 matches: the smallest window explains them.
    EXPECT_EQ(p.window_bits, 9u);
    return;
  }
  EXPECT_EQ(p.window_bits, static_cast<std::uint32_t>(window_bits));
  // The filtered strategy drops short matches of the lazy levels.
  EXPECT_EQ(p.min_match_length, strategy == Z_FILTERED && level >= 4 ? 6u : 3u);
  if (strategy == Z_FIXED) {
    EXPECT_EQ(p.tree_mode, TreeMode::FixedOnly);
  }
  // Small blocks fill up; larger ones end with the input.
  if (mem_level == 1) {
    EXPECT_EQ(p.max_tokens, 127);
  }
  if (strategy == Z_DEFAULT_STRATEGY && mem_level == 8 && window_bits == 15 && level <= 3) {
    EXPECT_EQ(p.hash_algorithm, (HashAlgorithm{HashAlgorithm::Kind::ShiftXor, 0x7FFF, 5}));
    EXPECT_EQ(p.max_chain, greedy_levels[level - 1].max_chain);
    EXPECT_EQ(p.nice_length, greedy_levels[level - 1].nice_length);
    EXPECT_FALSE(p.lazy_match.has_value());
  }
}

TEST(CompressorTable, ZlibSettings) {
  const auto& plain = table_input();
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
    for (int window_bits : {9, 12, 15}) {
      for (int mem_level : {1, 8, 9}) {
        for (int level = 0; level <= 9; ++level) {
          SCOPED_TRACE("level " + std::to_string(level) + " memLevel " + std::to_string(mem_level) + " windowBits " +
                       std::to_string(window_bits) + " strategy " + std::to_string(strategy));
          const auto stream = testing::zlib_deflate(plain, {level, window_bits, mem_level, strategy, 0});
          const Outcome outcome = analyse_and_rebuild(stream, plain);
          EXPECT_TRUE(outcome.kept());
          const bool defaults = strategy == Z_DEFAULT_STRATEGY && mem_level == 8 && window_bits == 15;
          EXPECT_LE(outcome.record_share(), defaults ? bound_zlib_defaults : bound_zlib_any);
          expect_zlib_estimates(outcome.parameters, level, window_bits, mem_level, strategy);
        }
      }
    }
  }
}

class ToolTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("compressor_table_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    input_ = dir_ / "input.txt";
    testing::write_file(input_, table_input());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<std::uint8_t> run(const std::vector<std::string>& argv) {
    const auto out = dir_ / "out.bin";
    testing::run_tool(argv, out);
    return testing::read_file(out);
  }

  // The stream of the first local header of a ZIP file.
  static std::span<const std::uint8_t> zip_first_stream(std::span<const std::uint8_t> zip) {
    EXPECT_GE(zip.size(), 30u);
    EXPECT_EQ(zip[8], 8) << "the entry is not deflated";
    const std::size_t name = zip[26] | zip[27] << 8;
    const std::size_t extra = zip[28] | zip[29] << 8;
    return zip.subspan(30 + name + extra);
  }

  std::filesystem::path dir_;
  std::filesystem::path input_;
};

TEST_F(ToolTable, GzipLevels) {
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("gzip -" + std::to_string(level));
    const auto file = run({"gzip", "-c", "-n", "-" + std::to_string(level), input_.string()});
    const Outcome outcome = analyse_and_rebuild(testing::gzip_member_body(file), table_input());
    EXPECT_TRUE(outcome.kept());
    EXPECT_LE(outcome.record_share(), bound_zlib_defaults);
    EXPECT_EQ(outcome.parameters.window_bits, 15u);
  }
}

TEST_F(ToolTable, PigzLevels) {
  for (const std::string level : {"-1", "-6", "-9"}) {
    SCOPED_TRACE("pigz " + level);
    const auto file = run({"pigz", "-c", "-n", "-p", "1", level, input_.string()});
    const Outcome outcome = analyse_and_rebuild(testing::gzip_member_body(file), table_input());
    EXPECT_TRUE(outcome.kept());
    EXPECT_LE(outcome.record_share(), bound_zlib_any);
  }
}

TEST_F(ToolTable, ZipArchivers) {
  const auto info_zip_path = dir_ / "info.zip";
  testing::run_tool({"zip", "-q", "-X", "-j", "-6", info_zip_path.string(), input_.string()}, dir_ / "zip.log");
  const auto python_zip_path = dir_ / "python.zip";
  testing::run_tool(
      {"/usr/bin/python3", "-c",
       "import sys, zipfile\n"
       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z: z.write(sys.argv[2], 'input.txt')",
       python_zip_path.string(), input_.string()},
      dir_ / "python.log");
  for (const auto& path : {info_zip_path, python_zip_path}) {
    SCOPED_TRACE(path.filename().string());
    const auto zip = testing::read_file(path);
    const Outcome outcome = analyse_and_rebuild(zip_first_stream(zip), table_input());
    EXPECT_TRUE(outcome.kept());
    EXPECT_LE(outcome.record_share(), bound_zlib_defaults);
  }
}

// Zopfli searches nothing like zlib: the design does not target it, but its streams must still rebuild.
TEST_F(ToolTable, ZopfliRebuildsExactly) {
  const auto stream = run({"zopfli", "-c", "--deflate", "--i1", input_.string()});
  analyse_and_rebuild(stream, table_input());
}

}  // namespace
}  // namespace deflate_rebuild
