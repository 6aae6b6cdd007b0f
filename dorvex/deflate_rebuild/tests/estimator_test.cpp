// The add-policy and compression-level estimators on hand-made token sequences whose answer is known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estimator/add_policy_estimator.h"
#include "estimator/complevel_estimator.h"
#include "estimator/estimator_chain.h"
#include "support/stream_builder.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using testing::fixed_block;
using testing::literals;
using testing::reference;

std::vector<DeflateToken> join(std::vector<DeflateToken> a, const std::vector<DeflateToken>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(AddPolicyEstimator, WhereMatchesCopyFromDecidesThePolicy) {
  using Kind = AddPolicy::Kind;
  // "abcdefgh" then the same again: the match copies from literals only.
  const auto from_literals = join(literals("abcdefgh"), {reference(8, 8)});
  EXPECT_EQ(estimate_add_policy(std::vector{fixed_block(from_literals, true)}), (AddPolicy{Kind::InsertFirst4K, 0}));

  // A length-5 match at 5..9, then a match copying from its middle (position 7).
  auto from_middle = join(literals("vwxyz"), {reference(5, 5)});
  from_middle = join(from_middle, literals("Q"));
  from_middle.push_back(reference(3, 4));
  EXPECT_EQ(estimate_add_policy(std::vector{fixed_block(from_middle, true)}), (AddPolicy{Kind::InsertFirst, 5}));

  // The middle of a length-258 match proves that every position is inserted.
  auto from_long = join(literals("a"), {reference(258, 1)});
  from_long = join(from_long, literals("b"));
  from_long.push_back(reference(3, 100));
  EXPECT_EQ(estimate_add_policy(std::vector{fixed_block(from_long, true)}), (AddPolicy{Kind::InsertAll, 0}));

  // The last byte of a length-20 match, and the middle of a length-4 one: first and last beyond 4.
  auto first_last = join(literals("a"), {reference(20, 1)});  // 1..20, last at 20
  first_last = join(first_last, literals("mnop"));            // 21..24
  first_last.push_back(reference(4, 4));                      // 25..28 copies 21..24
  first_last = join(first_last, literals("Z"));               // 29
  first_last.push_back(reference(3, 10));                     // from 20: last byte of the long match
  first_last.push_back(reference(3, 6));                      // at 33, from 27: middle of the length-4 match
  EXPECT_EQ(estimate_add_policy(std::vector{fixed_block(first_last, true)}), (AddPolicy{Kind::InsertFirstLast, 4}));
}

// "abcd" then `matches` copies of it, each found at the head of its hash chain, then a tail.
std::vector<DeflateBlock> repeated_unit(int matches, PlainText& plain) {
  std::vector<DeflateToken> tokens = literals("abcd");
  for (int i = 0; i < matches; ++i) tokens.push_back(reference(4, 4));
  tokens = join(tokens, literals("XYZW"));
  std::string text = "abcd";
  for (int i = 0; i < matches; ++i) text += "abcd";
  text += "XYZW";
  plain.data.assign(text.begin(), text.end());
  return {fixed_block(tokens, true)};
}

TEST(CompressionLevelEstimator, TwelveBitTableNeedsAHeadHitRatio) {
  PlainText plain;
  const auto blocks_256 = repeated_unit(256, plain);
  const CompressionLevelEstimate hash12 = estimate_compression_level(15, 8, 3, blocks_256, plain, AddPolicy{});
  EXPECT_EQ(hash12.hash_algorithm.kind, HashAlgorithm::Kind::Hash12Bit);
  EXPECT_EQ(hash12.max_chain, 1u);
  EXPECT_EQ(hash12.nice_length, 16u);
  EXPECT_EQ(hash12.lazy_match, (LazyMatch{4, 4}));

  const auto blocks_255 = repeated_unit(255, plain);
  const CompressionLevelEstimate shift_xor = estimate_compression_level(15, 8, 3, blocks_255, plain, AddPolicy{});
  EXPECT_EQ(shift_xor.hash_algorithm, (HashAlgorithm{HashAlgorithm::Kind::ShiftXor, 0x7FFF, 5}));

  // Greedy policies take the other half of the table.
  const CompressionLevelEstimate greedy =
      estimate_compression_level(15, 8, 3, blocks_255, plain, AddPolicy{AddPolicy::Kind::InsertFirst, 4});
  EXPECT_EQ(greedy.nice_length, 8u);
  EXPECT_FALSE(greedy.lazy_match.has_value());
}

TEST(CompressionLevelEstimator, CandidatesFollowTheMemoryLevelAndMatchLength) {
  const auto kinds = [](std::uint32_t memory_level, std::uint32_t min_match) {
    std::vector<HashAlgorithm> out;
    for (const auto& candidate : make_estimator_candidates(memory_level, min_match)) {
      out.push_back(candidate->hash_algorithm());
    }
    return out;
  };
  using Kind = HashAlgorithm::Kind;
  EXPECT_EQ(kinds(8, 3)[3], (HashAlgorithm{Kind::ShiftXor, 0x7FFF, 5}));
  EXPECT_EQ(kinds(4, 3)[3], (HashAlgorithm{Kind::ShiftXor, 0x7FF, 4}));
  EXPECT_EQ(kinds(9, 3)[3], (HashAlgorithm{Kind::ShiftXor, 0xFFFF, 6}));
  EXPECT_EQ(kinds(8, 3).size(), 6u);
  EXPECT_EQ(kinds(8, 4),
            (std::vector<HashAlgorithm>{{Kind::Mul4Byte, 0, 0}, {Kind::Golden4Byte, 0, 0}, {Kind::Crc32c, 0, 0}}));
}

TEST(CompressionLevelEstimator, AMatchNoCandidateCanFindFails) {
  // A length-3 match to a position whose bytes differ from the cursor's: no chain holds it, and the
  // 12-bit table's single miss outweighs its hits.
  PlainText plain;
  const std::string text = "abcdefghijabcQQQQ";
  plain.data.assign(text.begin(), text.end());
  const std::vector<DeflateBlock> blocks{
      fixed_block(join(literals("abcdefghij"), join({reference(3, 7)}, literals("QQQQ"))), true)};
  try {
    estimate_compression_level(15, 8, 3, blocks, plain, AddPolicy{});
    FAIL() << "estimated a compressor for an impossible match";
  } catch (const VellomarErrorInternal& error) {
    EXPECT_EQ(error.exit_code(), ExitCode::NoCompressionCandidates);
    EXPECT_TRUE(error.message().starts_with("no candidate found with reasonable chain length")) << error.message();
  }
}

}  // namespace
}  // namespace deflate_rebuild
