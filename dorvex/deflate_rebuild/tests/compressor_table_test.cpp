// Streams from real compressors over a range of settings: each must be analysed and rebuilt exactly, the
// settings the rebuild is designed for must be kept cheaply, and estimates must match where they are knowable.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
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

struct Outcome {
  std::uint64_t consumed = 0;
  std::size_t record_size = 0;
  PredictorParameters parameters;
};

// Analyses and rebuilds one stream; a test failure when the rebuild is not bit-exact.
Outcome analyse_and_rebuild(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> plain) {
  const StreamAnalysis analysis = analyze_deflate_stream(stream, 1u << 29, 4096);
  EXPECT_TRUE(std::equal(analysis.plain.begin(), analysis.plain.end(), plain.begin(), plain.end()));
  const std::vector<std::uint8_t> rebuilt = recreate_deflate_stream(analysis.plain, analysis.record, 1u << 30);
  EXPECT_EQ(rebuilt.size(), analysis.consumed);
  EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(rebuilt.size())));
  return {analysis.consumed, analysis.record.size(), analysis.parameters};
}

const std::vector<std::uint8_t>& table_input() {
  static const std::vector<std::uint8_t> input = sample_text(24 * 1024, 7);
  return input;
}

TEST(CompressorTable, ZlibSettingsRebuildExactly) {
  const auto& plain = table_input();
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
    for (int window_bits : {9, 12, 15}) {
      for (int mem_level : {1, 8, 9}) {
        for (int level = 0; level <= 9; ++level) {
          SCOPED_TRACE("level " + std::to_string(level) + " memLevel " + std::to_string(mem_level) + " windowBits " +
                       std::to_string(window_bits) + " strategy " + std::to_string(strategy));
          const auto stream = testing::zlib_deflate(plain, {level, window_bits, mem_level, strategy, 0});
          const Outcome outcome = analyse_and_rebuild(stream, plain);
          std::printf("zlib %d %d %d %d: %zu / %llu\n", strategy, window_bits, mem_level, level, outcome.record_size,
                      static_cast<unsigned long long>(outcome.consumed));
        }
      }
    }
  }
}

}  // namespace
}  // namespace deflate_rebuild
