// Blocks written out bit by bit from the block layout, and what a decoder must make of them.
#include "nac/nac_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "nac/nac_encoder.h"

namespace dorvex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int64_t>;

// "0" and "1" are bits, anything else separates fields; zero bits pad the last byte.
Bytes block_from_bits(const std::string& text) {
  Bytes bytes;
  unsigned count = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') continue;
    // A new byte is opened every 8 bits, so a final partial byte keeps zeros in its low bits.
    if (count % 8 == 0) bytes.push_back(0);
    // The first bit of each byte lands on 0x80, so bits are read most significant first.
    if (c == '1') bytes.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
    ++count;
  }
  return bytes;
}

std::string field(std::int64_t value, unsigned width) {
  std::string bits;
  // Counts i from width - 1 down to 0, writing the low width bits of the value's two's complement,
  // so field(-1, 4) is 1111.
  for (unsigned i = width; i-- > 0;) bits += ((static_cast<std::uint64_t>(value) >> i) & 1) != 0 ? '1' : '0';
  return bits + ' ';
}

// Eight '0' characters per byte, used to append zero bytes after a header.
std::string zero_bytes(std::size_t count) { return std::string(count * 8, '0'); }

struct Golden {
  const char* name;
  std::string bits;
  unsigned channels;
  unsigned bits_per_sample;
  std::size_t frames;
  ChannelSamples expected;
};

// Builds a fixed order-0 header with partition order 8, so each of 256 partitions writes a 5-bit
// Rice parameter of 0. Values -5 to 4 follow as unary codes of their zigzag number; for example,
// -5 is 9 zeros and a one, and 0 is a lone one.
std::string partition_order_8_with_ten_values() {
  // with 10 values in 256 partitions only these partitions hold one value each
  const std::vector<unsigned> holding{25, 51, 76, 102, 127, 153, 179, 204, 230, 255};
  std::string bits = "10 00000 000 1000 ";
  std::int64_t next = -5;
  for (unsigned partition = 0; partition < 256; ++partition) {
    bits += "00000 ";
    if (std::find(holding.begin(), holding.end(), partition) == holding.end()) continue;
    const std::uint64_t code =
        next < 0 ? static_cast<std::uint64_t>(-2 * next - 1) : static_cast<std::uint64_t>(2 * next);
    bits += std::string(code, '0') + "1 ";
    ++next;
  }
  return bits;
}

// Each expectation follows from the bits. Verbatim with wasted count 00010 reads 6-bit samples 1,
// -1, -32 and shifts each left by 2 to 4, -4, -128. Mid 0 with side -1 decodes to left 0 and right
// 1. The 33-bit side with 31 wasted bits leaves 2 sample bits, so 01 becomes 1 << 31 and right = 0
// - 2^31.
std::vector<Golden> goldens() {
  const std::int64_t max32 = 2147483647, min32 = -2147483648LL;
  // A mono block opens with a 2-bit type: 00 constant, 01 verbatim, 10 fixed, 11 LPC. The last
  // three are followed by a 5-bit wasted count. Two channels first add a 2-bit mode, and any side
  // channel is one bit wider. LPC stores order minus one and precision minus one, as order 00000
  // with precision 0011 reading a 4-bit coefficient shows.
  return {
      {"mono constant", "00 1111111111111011", 1, 16, 3, {{-5, -5, -5}}},
      {"verbatim with two wasted bits", "01 00010 000001 111111 100000", 1, 8, 3, {{4, -4, -128}}},
      {"wasted bits up to width - 1", "01 00111 0 1", 1, 8, 2, {{0, -128}}},
      // residuals 0, -1, 2 with Rice parameter 1: u = 0, 1, 4
      {"fixed order 2",
       "10 00000 010 " + field(10, 16) + field(20, 16) + "0000 00001 1 0  1 1  001 0",
       1,
       16,
       5,
       {{10, 20, 30, 39, 50}}},
      {"fixed order 0 of one frame", "10 00000 000 0000 00000 0000001", 1, 8, 1, {{3}}},
      // c0 = 2, shift 1: the prediction is the previous sample; residuals 1, -1, 0 with parameter 0
      {"lpc order 1", "11 00000 00000 0011 00001 0010 01100100 0000 00000 001 01 1", 1, 8, 4, {{100, 101, 100, 100}}},
      // c0 = -3, shift 1: (-15) >> 1 = -8 rounds down, then (24) >> 1 = 12
      {"lpc shifts arithmetically", "11 00000 00000 0011 00001 1101 00000101 0000 00000 1 1", 1, 8, 3, {{5, -8, 12}}},
      {"two channels left/right", "00 00 00000111 00 11111110", 2, 8, 2, {{7, 7}, {-2, -2}}},
      {"left/side", "01 00 00000111 00 000000011", 2, 8, 2, {{7, 7}, {4, 4}}},
      {"side/right", "10 00 111111110 00 00000101", 2, 8, 2, {{3, 3}, {5, 5}}},
      {"mid/side with an odd side", "11 00 00000000 00 111111111", 2, 8, 1, {{0}, {1}}},
      // a 32-bit side channel is 33 bits wide: full-scale left minus full-scale negative right
      {"32-bit left/side at full scale",
       "01 00 " + field(max32, 32) + "00 " + field(4294967295LL, 33),
       2,
       32,
       1,
       {{max32}, {min32}}},
      {"31 wasted bits of a 33-bit side", "01 00 " + field(0, 32) + "01 11111 01", 2, 32, 1, {{0}, {min32}}},
      {"three channels, no mode field", "00 00000001 00 00000010 00 11111111", 3, 8, 1, {{1}, {2}, {-1}}},
      {"partition order 8 with ten values",
       partition_order_8_with_ten_values(),
       1,
       8,
       10,
       {{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}}},
  };
}

// Each block is decoded again with junk bytes appended, so the decoder must read only the frames
// it is asked for.
TEST(NacDecoder, DecodesHandWrittenBlocks) {
  for (const Golden& golden : goldens()) {
    const Bytes block = block_from_bits(golden.bits);
    EXPECT_EQ(nac_decode_block(block, golden.channels, golden.bits_per_sample, golden.frames), golden.expected)
        << golden.name;
    Bytes trailing = block;
    trailing.insert(trailing.end(), {0xFF, 0x00, 0xAA});
    EXPECT_EQ(nac_decode_block(trailing, golden.channels, golden.bits_per_sample, golden.frames), golden.expected)
        << golden.name << " with trailing bytes";
  }
}

// Returns the message of an AudioBlockError, or "decoded" when nothing is thrown; any other
// exception escapes to the test.
std::string decode_error(const Bytes& block, unsigned channels, unsigned bits, std::size_t frames) {
  try {
    nac_decode_block(block, channels, bits, frames);
  } catch (const AudioBlockError& error) {
    return error.what();
  }
  return "decoded";
}

TEST(NacDecoder, RefusesDamagedBlocksWithTheirTexts) {
  struct Case {
    const char* name;
    Bytes block;
    unsigned channels;
    unsigned bits;
    std::size_t frames;
    const char* text;
  };
  // Empty or short blocks, and a Rice quotient with no terminating one, report truncation. Values
  // the layout cannot hold report corruption: a wasted count of 8 for 8-bit samples, fixed order 5
  // or 7, partition order 9 or 15, LPC precision field 0, or a predictor order not below the frame
  // count. LPC of one frame always fails, since its smallest order, 1, is not below 1.
  const Case cases[] = {
      {"empty stereo block", {}, 2, 16, 4, "audio block is truncated"},
      {"empty mono block", {}, 1, 16, 4, "audio block is truncated"},
      {"constant cut short", block_from_bits("00 1111"), 1, 16, 4, "audio block is truncated"},
      {"wasted count equal to the width", block_from_bits("01 01000"), 1, 8, 4, "corrupt audio block (wasted bits)"},
      {"fixed order 5", block_from_bits(std::string("10 00000 101 ") + zero_bytes(8)), 1, 8, 64,
       "corrupt audio block (fixed order)"},
      {"fixed order 7", block_from_bits(std::string("10 00000 111 ") + zero_bytes(8)), 1, 8, 64,
       "corrupt audio block (fixed order)"},
      {"fixed order not below the frames", block_from_bits(std::string("10 00000 001 ") + zero_bytes(8)), 1, 8, 1,
       "corrupt audio block (fixed order)"},
      {"lpc precision field 0", block_from_bits(std::string("11 00000 00000 0000 00001 ") + zero_bytes(8)), 1, 8, 64,
       "corrupt audio block (lpc header)"},
      {"lpc order not below the frames", block_from_bits(std::string("11 00000 00011 0011 00001 ") + zero_bytes(8)), 1,
       8, 4, "corrupt audio block (lpc header)"},
      {"any lpc subframe of one frame", block_from_bits(std::string("11 00000 00000 0011 00001 ") + zero_bytes(8)), 1,
       8, 1, "corrupt audio block (lpc header)"},
      {"partition order 9", block_from_bits(std::string("10 00000 000 1001 ") + zero_bytes(8)), 1, 8, 4,
       "corrupt audio block (partition order)"},
      {"partition order 15", block_from_bits(std::string("10 00000 000 1111 ") + zero_bytes(8)), 1, 8, 4,
       "corrupt audio block (partition order)"},
      {"rice quotient running out", block_from_bits(std::string("10 00000 000 0000 00000 ") + zero_bytes(4)), 1, 8, 4,
       "audio block is truncated"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_error(c.block, c.channels, c.bits, c.frames), c.text) << c.name;
}

TEST(NacDecoder, EveryPrefixOfAValidBlockIsTruncated) {
  std::vector<Golden> blocks = goldens();
  // encoder output adds LPC and partitioned residuals of several channel counts
  std::uint64_t state = 7;
  for (const unsigned channels : {1u, 2u, 6u}) {
    ChannelSamples input(channels);
    for (unsigned c = 0; c < channels; ++c) {
      for (int i = 0; i < 300; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // A 64-bit linear congruential step keeps the noise reproducible; state >> 58 keeps 6
        // bits, so the noise lies in -32..31.
        const auto noise = static_cast<std::int64_t>(state >> 58) - 32;
        // Channel c is a sine of amplitude 20000 whose frequency grows with c, so channels differ
        // and peaks plus noise stay within 16 bits.
        input[c].push_back(static_cast<std::int64_t>(20000 * std::sin(i * 0.05 * (c + 1))) + noise);
      }
    }
    const Bytes block = nac_encode_block(input, 16, 2, false);
    std::string bits;
    // The encoded bytes are turned back into bit text so they pass through block_from_bits like
    // the goldens.
    for (const std::uint8_t byte : block) bits += field(byte, 8);
    blocks.push_back({"encoded", bits, channels, 16, 300, input});
  }
  for (const Golden& golden : blocks) {
    const Bytes block = block_from_bits(golden.bits);
    // The full block must decode first, so a failure below is about the cut and not the block.
    ASSERT_EQ(nac_decode_block(block, golden.channels, golden.bits_per_sample, golden.frames), golden.expected)
        << golden.name;
    // Hand-written blocks carry fewer than 8 padding bits, so dropping even the last byte removes
    // a bit the decoder needs. Every shorter length must report truncation, never corruption or a
    // wrong decode.
    for (std::size_t length = 0; length < block.size(); ++length) {
      const Bytes prefix(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_EQ(decode_error(prefix, golden.channels, golden.bits_per_sample, golden.frames),
                "audio block is truncated")
          << golden.name << " cut to " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace dorvex
