// The analysis of one stream: fixed parameters of streams without matches, cut streams, refused streams.
#include "stream_analysis.h"

#include <gtest/gtest.h>

#include <vector>

#include "stream_processor.h"
#include "support/stream_builder.h"
#include "support/zlib_streams.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using testing::fixed_block;
using testing::literals;
using testing::stored_block;
using testing::write_blocks;

// Returns the exit code of the expected failure. If the analysis succeeds, it records a test
// failure and returns GeneralFailure, which also fails the caller's comparison.
ExitCode analysis_error(std::span<const std::uint8_t> stream, std::uint32_t max_chain = 4096) {
  try {
    analyze_deflate_stream(stream, 1u << 20, max_chain);
  } catch (const VellomarErrorInternal& error) {
    return error.exit_code();
  }
  ADD_FAILURE() << "the analysis succeeded";
  return ExitCode::GeneralFailure;
}

TEST(StreamAnalysis, StreamsWithoutMatchesTakeFixedParameters) {
  const auto stored = write_blocks({stored_block("first part ", false), stored_block("and the rest", true)});
  // Stored and fixed blocks carry no references, so the analysis fixes the parameters instead of
  // estimating them.
  const StreamAnalysis only_stored = analyze_deflate_stream(stored, 1u << 20, 4096);
  EXPECT_EQ(only_stored.parameters.match_mode, MatchMode::StoredOnly);
  EXPECT_EQ(only_stored.parameters.tree_mode, TreeMode::StoredOnly);
  EXPECT_EQ(only_stored.parameters.max_tokens, 16386);
  EXPECT_EQ(only_stored.parameters.hash_algorithm.kind, HashAlgorithm::Kind::None);
  EXPECT_TRUE(only_stored.parameters.zlib_compatible);

  const auto fixed = write_blocks({fixed_block(literals("literals only, no match"), true)});
  const StreamAnalysis only_literals = analyze_deflate_stream(fixed, 1u << 20, 4096);
  EXPECT_EQ(only_literals.parameters.match_mode, MatchMode::LiteralsOnly);
  EXPECT_EQ(only_literals.parameters.tree_mode, TreeMode::FixedOnly);
  EXPECT_EQ(only_literals.parameters.window_bits, 0u);

  // Each rebuild is bounded by the stream's own size and must give back its exact bytes.
  EXPECT_EQ(recreate_deflate_stream(only_stored.plain, only_stored.record, stored.size()), stored);
  EXPECT_EQ(recreate_deflate_stream(only_literals.plain, only_literals.record, fixed.size()), fixed);
}

TEST(StreamAnalysis, AStreamCutInsideItsThirdBlockIsItsFirstTwo) {
  const auto plain = testing::sample_text(6000, 3);
  // Sync flushes end a block after every 2000 bytes, each followed by an empty stored block.
  const auto stream = testing::zlib_deflate(plain, {6, 15, 8, 0, 2000});
  const StreamAnalysis whole = analyze_deflate_stream(stream, 1u << 20, 4096);
  ASSERT_EQ(whole.plain.size(), 6000u);
  // Dropping the last 100 bytes cuts the stream inside its third block.
  const std::size_t cut = stream.size() - 100;
  const StreamAnalysis part = analyze_deflate_stream(std::span(stream).first(cut), 1u << 20, 4096);
  // The analysis keeps only complete blocks, so it consumes less than it was given and its plain
  // text is a prefix of the input.
  EXPECT_LT(part.consumed, cut);
  EXPECT_LT(part.plain.size(), 6000u);
  EXPECT_TRUE(std::equal(part.plain.begin(), part.plain.end(), plain.begin()));
  const auto rebuilt = recreate_deflate_stream(part.plain, part.record, cut);
  // The rebuild stops at the same place, giving a prefix of the stream exactly consumed bytes
  // long.
  EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), stream.begin()));
  EXPECT_EQ(rebuilt.size(), part.consumed);
}

TEST(StreamAnalysis, AStreamPastThePlainTextLimitStopsBeforeTheBlockThatPassesIt) {
  const auto plain = testing::sample_text(6000, 3);
  const auto stream = testing::zlib_deflate(plain, {6, 15, 8, 0, 2000});
  // With a 3000-byte limit, the second 2000-byte block would pass it, so only the first block is
  // kept and no record is written.
  const StreamAnalysis part = analyze_deflate_stream(stream, 3000, 4096);
  EXPECT_TRUE(part.plain_limit_reached);
  EXPECT_EQ(part.plain.size(), 2000u);
  EXPECT_LT(part.consumed, stream.size() / 2);
  EXPECT_TRUE(part.record.empty());
  // A limit equal to the whole 6000 bytes is not passed.
  EXPECT_FALSE(analyze_deflate_stream(stream, 6000, 4096).plain_limit_reached);
}

// 0x07 sets the final bit and both type bits, which makes block type 3.
TEST(StreamAnalysis, RefusedStreams) {
  // Block type 3 is reserved.
  EXPECT_EQ(analysis_error(std::vector<std::uint8_t>{0x07, 0x00, 0x00}), ExitCode::InvalidDeflate);
  // A level-9 stream needs deeper chains than the caller allows.
  const auto deep = testing::zlib_deflate(testing::sample_text(20000, 4), {9, 15, 8, 0, 0});
  // A max_chain of 3 allows too little search to find the references a level-9 compressor found.
  EXPECT_EQ(analysis_error(deep, 3), ExitCode::NoCompressionCandidates);
}

}  // namespace
}  // namespace deflate_rebuild
