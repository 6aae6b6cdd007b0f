/*
 * Tests the correction coder against golden byte outputs and checks that decoding follows the
 * interleaved push order per kind. It also checks that zeros of unused kinds cost nothing and that
 * signed differences map to unsigned values.
 */
#include "cabac_codec.h"

#include <gtest/gtest.h>

#include <random>

namespace deflate_rebuild {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CorrectionCoder, GoldenOutputs) {
  CorrectionBuffer nothing_used;
  // A zero of each of the 17 kinds plus an EndOfStream zero: with no nonzero value anywhere, the
  // encoding is only the fixed bytes.
  for (int k = 0; k < 17; ++k) nothing_used.push(static_cast<CorrectionKind>(k), 0);
  nothing_used.push(CorrectionKind::EndOfStream, 0);

  CorrectionBuffer one_length;
  one_length.push(CorrectionKind::MatchLength, 5);

  CorrectionBuffer run_then_value;
  for (int i = 0; i < 3; ++i) run_then_value.push(CorrectionKind::TokenCount, 0);
  run_then_value.push(CorrectionKind::TokenCount, 7);

  EXPECT_EQ(encode_corrections(nothing_used), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(encode_corrections(one_length), (Bytes{0x00, 0x23, 0x0A, 0x61, 0x1F, 0x00, 0x00}));
  EXPECT_EQ(encode_corrections(run_then_value), (Bytes{0x00, 0x80, 0x05, 0x7C, 0x81, 0xD8, 0x00, 0x00}));
}

// The FinalFlag zeros around the length do not change the bytes, which equal those of a lone
// MatchLength of 5.
TEST(CorrectionCoder, ZerosOfUnusedKindsAreNotCoded) {
  CorrectionBuffer buffer;
  buffer.push(CorrectionKind::FinalFlag, 0);
  buffer.push(CorrectionKind::MatchLength, 5);
  buffer.push(CorrectionKind::FinalFlag, 0);
  EXPECT_FALSE(buffer.used(CorrectionKind::FinalFlag));
  EXPECT_EQ(buffer.total_nonzero(), 1u);
  EXPECT_EQ(encode_corrections(buffer), (Bytes{0x00, 0x23, 0x0A, 0x61, 0x1F, 0x00, 0x00}));
}

TEST(CorrectionCoder, DecoderOfNothingYieldsZerosForEveryKind) {
  // Reading any kind, round after round, from six zero bytes or from no bytes at all gives 0.
  RangeDecoder decoder(Bytes(6, 0x00));
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 17; ++k) EXPECT_EQ(decoder.read_correction(static_cast<CorrectionKind>(k)), 0u);
  }
  RangeDecoder empty(Bytes{});
  EXPECT_EQ(empty.read_correction(CorrectionKind::BlockType), 0u);
}

// Values pushed in one interleaved order come back per kind in the same order, including zero runs
// that the decoder hands out one zero at a time.
TEST(CorrectionCoder, DecodesWhatItEncoded) {
  std::mt19937 random(42);
  struct Push {
    CorrectionKind kind;
    std::uint32_t value;
  };
  std::vector<Push> pushes;
  for (int i = 0; i < 20000; ++i) {
    const auto kind = static_cast<CorrectionKind>(random() % 17);
    const auto draw = random() % 100;
    std::uint32_t value = 0;
    // About 80% of the values are zero (Unused always is), 15% are 1 to 6, and 5% are large values
    // kept nonzero by setting the low bit.
    if (kind == CorrectionKind::Unused || draw < 80) {
      value = 0;
    } else if (draw < 95) {
      value = 1 + random() % 6;
    } else {
      value = static_cast<std::uint32_t>(random()) | 1u;
    }
    // Kind 16 never gets a nonzero value: its zeros must decode without any coded data.
    if (kind == CorrectionKind::ReferenceToLiteral) value = 0;
    pushes.push_back({kind, value});
  }
  CorrectionBuffer buffer;
  for (const auto& p : pushes) buffer.push(p.kind, p.value);
  RangeDecoder decoder(encode_corrections(buffer));
  std::size_t wrong = 0;
  // The reads follow the exact push order, so each kind's stream is consumed in the order it was
  // written.
  for (const auto& p : pushes) wrong += decoder.read_correction(p.kind) != p.value;
  EXPECT_EQ(wrong, 0u);
}

TEST(CorrectionCoder, SignedDifferencesMapToUnsignedValues) {
  const struct {
    std::int32_t difference;
    std::uint32_t value;
  } cases[] = {{0, 0}, {1, 3}, {-1, 2}, {16, 33}, {-65435, 130870}};
  // Positive differences map to 2d+1 (16 → 33), negative ones to −2d (−65435 → 130870), and 0
  // stays 0.
  for (const auto& c : cases) {
    EXPECT_EQ(encode_signed_correction(c.difference), c.value);
    EXPECT_EQ(decode_signed_correction(c.value), c.difference);
  }
}

}  // namespace
}  // namespace deflate_rebuild
