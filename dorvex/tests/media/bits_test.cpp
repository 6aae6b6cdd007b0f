/*
 * Tests BitWriter and BitReader: fields go most significant bit first, the writer pads its last
 * byte with zeros, and reads that fail throw BitReaderTruncated and leave the position where it
 * was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"

namespace dorvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BitWriter, WritesMostSignificantFirstAndPadsWithZeros) {
  BitWriter writer;
  writer.put(0b101, 3);
  writer.put(0xFF, 2);  // masked to its low two bits
  writer.put(0, 0);
  writer.put(1, 1);
  // 101, then 11, then 1 make six bits, 101111; two zero bits pad them to a full byte.
  EXPECT_EQ(writer.finish(), (Bytes{0b10111100}));
}

TEST(BitWriter, WideFieldsPutTheirHighPartFirst) {
  BitWriter writer;
  writer.put(0x1'2345'6789, 33);
  writer.put(0xFFFF'FFFF'FFFF'FFFF, 64);
  writer.put(0b1, 7);
  // 33 bits of 0x123456789, 64 ones, then 0000001: 104 bits, no padding.
  EXPECT_EQ(writer.finish(), (Bytes{0x91, 0xA2, 0xB3, 0xC4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81}));
}

TEST(BitWriter, ZeroRunsOfAnyLength) {
  BitWriter writer;
  writer.put_zeros(70);
  writer.put(1, 1);
  Bytes expected(8, 0);
  // 70 zeros fill eight bytes and six bits of the ninth; the one is its seventh bit, and one zero
  // pads it.
  expected.push_back(0b00000010);
  EXPECT_EQ(writer.finish(), expected);
}

TEST(BitReader, ReadsFieldsAcrossBytes) {
  const Bytes bytes{0b10110011, 0b01011100, 0xFF};
  BitReader reader(bytes);
  EXPECT_EQ(reader.read(1), 1u);
  EXPECT_EQ(reader.read(0), 0u);
  // The ten bits straddle the bytes: seven from the first, three from the second.
  EXPECT_EQ(reader.read(10), 0b0110011010u);
  EXPECT_EQ(reader.read_signed(5), -4);  // 11100
  EXPECT_EQ(reader.read_signed(8), -1);
  EXPECT_EQ(reader.bits_left(), 0u);
  EXPECT_EQ(reader.read(0), 0u);  // a 0-bit field needs no bits
}

TEST(BitReader, SignedFieldsOfEveryWidth) {
  const Bytes ones(8, 0xFF);
  const Bytes top_bit_only{0x80, 0, 0, 0, 0, 0, 0, 0};
  for (unsigned width = 1; width <= 64; ++width) {
    BitReader all_ones(ones);
    EXPECT_EQ(all_ones.read_signed(width), -1) << width;
    BitReader lowest(top_bit_only);
    // A lone top bit is the most negative value of its width; at 64 bits that value has no
    // positive counterpart to negate, so INT64_MIN is used directly.
    const std::int64_t expected = width == 64 ? INT64_MIN : -(std::int64_t{1} << (width - 1));
    EXPECT_EQ(lowest.read_signed(width), expected) << width;
  }
}

TEST(BitReader, ShortOrOversizedReadsFailAndKeepThePosition) {
  const Bytes bytes{0xAB, 0xCD};
  BitReader reader(bytes);
  reader.read(3);
  EXPECT_THROW(reader.read(14), BitReaderTruncated);
  // After 3 of 16 bits, 13 remain: the failed 14-bit read takes none, and neither does the 65-bit
  // one, wider than any field.
  EXPECT_EQ(reader.bits_left(), 13u);
  EXPECT_THROW(reader.read(65), BitReaderTruncated);
  EXPECT_EQ(reader.read(13), 0xBCDu);
  try {
    reader.read(1);
    FAIL() << "read past the end";
  } catch (const BitReaderTruncated& error) {
    EXPECT_STREQ(error.what(), "audio block is truncated");
  }
}

TEST(BitReader, UnaryCountsZerosUpToTheOneBit) {
  const Bytes bytes{0b00100000, 0x00, 0x01, 0b10000000};
  BitReader reader(bytes);
  // The zero runs are 2, then 5 + 8 + 7 = 20, then none; the last 7 bits hold no one bit, so the
  // fourth read throws.
  EXPECT_EQ(reader.read_unary(100), 2u);
  EXPECT_EQ(reader.read_unary(100), 20u);
  EXPECT_EQ(reader.read_unary(100), 0u);
  EXPECT_EQ(reader.bits_left(), 7u);
  EXPECT_THROW(reader.read_unary(100), BitReaderTruncated);

  BitReader limited(bytes);
  // A run equal to the limit still counts; with a limit of 19, the run of 20 zeros gives nullopt
  // instead.
  EXPECT_EQ(limited.read_unary(2), 2u);
  EXPECT_EQ(limited.read_unary(19), std::nullopt);
}

}  // namespace
}  // namespace dorvex
