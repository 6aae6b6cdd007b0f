// The corrections the prediction records for stored lengths, token counts and trees.
#include "token_predictor.h"

#include <gtest/gtest.h>

#include <string>

#include "stream_processor.h"
#include "support/known_parameters.h"
#include "support/stream_builder.h"
#include "tree_predictor.h"

namespace deflate_rebuild {
namespace {

using namespace deflate_rebuild::testing;

// The values pushed for one kind, zeros of runs included, in order.
std::vector<std::uint32_t> values_of(const CorrectionBuffer& buffer, CorrectionKind kind) {
  std::vector<std::uint32_t> values;
  for (const auto& entry : buffer.entries()) {
    if (entry.kind != kind) continue;
    if (entry.zero_run) {
      values.insert(values.end(), entry.amount, 0);
    } else {
      values.push_back(entry.amount);
    }
  }
  return values;
}

void expect_rebuilt(std::span<const std::uint8_t> stream, const RecordedStream& recorded) {
  EXPECT_EQ(recreate_deflate_stream(recorded.plain, recorded.record, stream.size()),
            std::vector<std::uint8_t>(stream.begin(), stream.end()));
}

TEST(TokenPredictor, StoredLengthsAreCorrectedFrom65535) {
  const std::string full(65535, 's');
  const std::string short_one(100, 't');
  const auto stream = write_blocks({stored_block(full, false), stored_block(short_one, true)});
  const auto recorded =
      record_with_parameters(stream, parameters_without_matches(MatchMode::StoredOnly, TreeMode::StoredOnly));
  EXPECT_EQ(values_of(recorded.corrections, CorrectionKind::StoredLength), (std::vector<std::uint32_t>{0, 130870}));
  expect_rebuilt(stream, recorded);
}

TEST(TokenPredictor, TokenCountsAreCorrectedFromMaxTokens) {
  // max_tokens 5: a full block, one a token short, and a short last block.
  const auto stream = write_blocks(
      {fixed_block(literals("fixed"), false), fixed_block(literals("four"), false), fixed_block(literals("ok"), true)});
  const auto recorded =
      record_with_parameters(stream, parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::FixedOnly, 5));
  EXPECT_EQ(values_of(recorded.corrections, CorrectionKind::TokenCount), (std::vector<std::uint32_t>{0, 5, 0}));
  EXPECT_EQ(recorded.corrections.total_nonzero(), 1u);
  expect_rebuilt(stream, recorded);
}

TEST(TreePredictor, HeaderCorrectionsAgainstThePrediction) {
  // Literal 0 and the end of block only: predicted lengths 1 for symbols 0 and 256, distances [1, 1].
  SymbolCounts counts;
  counts.count(DeflateToken::literal(0));
  std::vector<CodeLengthRun> runs{{16, 3}};
  for (int i = 3; i < 258; ++i) runs.push_back({0, static_cast<std::uint8_t>(i == 256 ? 1 : 0)});
  const DynamicHeader header = header_with_runs(257, 1, runs);
  CorrectionBuffer buffer;
  predict_tree(counts, header, buffer);
  EXPECT_EQ(values_of(buffer, CorrectionKind::LiteralCodeCount), (std::vector<std::uint32_t>{0}));
  // HDIST 1 against the predicted 2.
  EXPECT_EQ(values_of(buffer, CorrectionKind::DistanceCodeCount), (std::vector<std::uint32_t>{2}));
  // A leading 16 has no previous run to repeat, so code 0 was predicted: a difference of 16.
  EXPECT_EQ(values_of(buffer, CorrectionKind::RunCode).front(), 33u);
}

}  // namespace
}  // namespace deflate_rebuild
