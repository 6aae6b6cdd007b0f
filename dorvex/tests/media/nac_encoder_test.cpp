#include "nac/nac_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"
#include "nac/nac_decoder.h"
#include "nac/nac_rice.h"
#include "util/crc32.h"

namespace dorvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Signals that exercise different subframe kinds, all within `bits` bits.
std::vector<std::int64_t> signal(unsigned kind, unsigned bits, std::size_t frames, std::mt19937_64& random) {
  const std::int64_t high = (std::int64_t{1} << (bits - 1)) - 1;
  const std::int64_t low = -high - 1;
  std::uniform_int_distribution<std::int64_t> any(low, high);
  std::vector<std::int64_t> x(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i);
    switch (kind % 5) {
      case 0:  // loud tone with a little noise, clipped at full scale
        x[i] = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(1.1 * static_cast<double>(high) * std::sin(t * 0.031)) + any(random) / 64, low,
            high);
        break;
      case 1:  // full-scale extremes
        x[i] = i % 3 == 0 ? low : (i % 3 == 1 ? high : any(random));
        break;
      case 2:  // white noise over the whole range
        x[i] = any(random);
        break;
      case 3:  // a constant
        x[i] = low;
        break;
      default:  // a quiet tone with its low bits cleared
        x[i] = (static_cast<std::int64_t>(static_cast<double>(high / 8) * std::sin(t * 0.2)) >> 2) * 4;
    }
  }
  return x;
}

TEST(NacEncoder, RoundTripsEveryLayout) {
  std::mt19937_64 random(12);
  unsigned round = 0;
  for (unsigned channels = 1; channels <= 8; ++channels) {
    for (const unsigned bits : {8u, 16u, 24u, 32u}) {
      for (const std::size_t frames : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{4096}}) {
        ChannelSamples input;
        for (unsigned c = 0; c < channels; ++c) input.push_back(signal(round + c, bits, frames, random));
        const unsigned effort = round % 3;
        ++round;
        for (const bool verbatim_only : {false, true}) {
          const Bytes block = nac_encode_block(input, bits, effort, verbatim_only);
          ASSERT_EQ(nac_decode_block(block, channels, bits, frames), input)
              << channels << " channels, " << bits << " bits, " << frames << " frames, effort " << effort
              << (verbatim_only ? ", verbatim only" : "");
        }
      }
    }
  }
}

TEST(NacEncoder, StereoRoundTripsInEveryMode) {
  std::mt19937_64 random(5);
  const std::size_t frames = 4096;
  for (const unsigned bits : {8u, 16u, 24u, 32u}) {
    const auto a = signal(0, bits, frames, random);
    const auto b = signal(2, bits, frames, random);
    const auto c = signal(1, bits, frames, random);
    const ChannelSamples pairs[] = {{a, b}, {a, a}, {b, a}, {a, c}, {c, a}, {b, b}};
    for (const auto& input : pairs) {
      for (unsigned effort = 0; effort <= 2; ++effort) {
        EXPECT_EQ(nac_decode_block(nac_encode_block(input, bits, effort, false), 2, bits, frames), input) << bits;
      }
    }
  }
}

// The block's leading fields, read the way a decoder reads them.
struct MonoHead {
  unsigned type;
  unsigned wasted;
};

MonoHead mono_head(const Bytes& block) {
  BitReader reader(block);
  const auto type = static_cast<unsigned>(reader.read(2));
  return {type, type == 0 ? 0 : static_cast<unsigned>(reader.read(5))};
}

TEST(NacEncoder, SilenceGivesConstantSubframes) {
  const ChannelSamples mono{std::vector<std::int64_t>(4096, 0)};
  EXPECT_EQ(nac_encode_block(mono, 16, 2, false), (Bytes{0, 0, 0}));  // type 0 and a 16-bit zero
  const ChannelSamples stereo(2, std::vector<std::int64_t>(4096, 0));
  // mode 0, then two constants of 2 + 16 bits: 38 bits
  EXPECT_EQ(nac_encode_block(stereo, 16, 2, false), Bytes(5, 0));
  const ChannelSamples six(6, std::vector<std::int64_t>(100, -3));
  const Bytes block = nac_encode_block(six, 8, 0, false);
  EXPECT_EQ(block.size(), 8u);  // 6 x (2 + 8) bits
  EXPECT_EQ(nac_decode_block(block, 6, 8, 100), six);
}

TEST(NacEncoder, EqualChannelsStoreAConstantSide) {
  std::mt19937_64 random(3);
  const auto left = signal(0, 16, 4096, random);
  const Bytes mono = nac_encode_block(ChannelSamples{left}, 16, 2, false);
  const Bytes stereo = nac_encode_block(ChannelSamples{left, left}, 16, 2, false);
  // mode 1 (left/side), the left channel's subframe exactly as a mono block has it, then a constant side of
  // 2 + 17 zero bits; the mono block's padding is zeros too, so everything after its bytes is zero
  BitReader reader(stereo);
  ASSERT_EQ(reader.read(2), 1u);
  for (const std::uint8_t byte : mono) ASSERT_EQ(reader.read(8), byte);
  while (reader.bits_left() > 0) ASSERT_EQ(reader.read(1), 0u);
  EXPECT_GE(stereo.size() * 8, 2 + mono.size() * 8 - 7 + 19);
  EXPECT_LE(stereo.size() * 8, 2 + mono.size() * 8 + 19 + 7);
}

TEST(NacEncoder, WastedLowBitsAreRemoved) {
  std::mt19937_64 random(9);
  std::vector<std::int64_t> padded = signal(0, 8, 4096, random);
  for (auto& sample : padded) sample *= 256;  // 16-bit audio made from 8-bit samples
  const Bytes block = nac_encode_block(ChannelSamples{padded}, 16, 1, false);
  EXPECT_NE(mono_head(block).type, 0u);
  EXPECT_EQ(mono_head(block).wasted, 8u);
}

TEST(NacEncoder, ChoosesPredictorsThatPay) {
  std::vector<std::int64_t> sine(4096);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = std::lround(12000 * std::sin(static_cast<double>(i) * 0.07));
  for (unsigned effort = 0; effort <= 2; ++effort) {
    const Bytes block = nac_encode_block(ChannelSamples{sine}, 16, effort, false);
    EXPECT_LT(block.size(), sine.size()) << effort;  // under half of its 2 bytes per sample
    EXPECT_EQ(mono_head(block).type, 3u) << effort;  // a tone predicts best linearly
  }
  const std::vector<std::int64_t> short_sine(sine.begin(), sine.begin() + 63);
  EXPECT_EQ(mono_head(nac_encode_block(ChannelSamples{short_sine}, 16, 2, false)).type, 2u);  // no LPC below 64
  EXPECT_EQ(mono_head(nac_encode_block(ChannelSamples{{1234}}, 16, 2, false)).type, 0u);
}

TEST(NacEncoder, VerbatimOnlyWritesRawSamplesInModeZero) {
  const ChannelSamples constant{std::vector<std::int64_t>(10, 5)};
  const Bytes mono = nac_encode_block(constant, 8, 2, true);
  EXPECT_EQ(mono_head(mono).type, 1u);
  EXPECT_EQ(mono.size(), (7 + 10 * 8 + 7) / 8u);
  const ChannelSamples twins(2, std::vector<std::int64_t>(10, 5));
  const Bytes stereo = nac_encode_block(twins, 8, 2, true);
  BitReader reader(stereo);
  EXPECT_EQ(reader.read(2), 0u);
  EXPECT_EQ(reader.read(2), 1u);
  EXPECT_EQ(nac_decode_block(stereo, 2, 8, 10), twins);
}

TEST(NacEncoder, RefusesEmptyOrUnevenChannels) {
  EXPECT_THROW(nac_encode_block(ChannelSamples{{}}, 16, 2, false), std::invalid_argument);
  EXPECT_THROW(nac_encode_block(ChannelSamples{{1, 2}, {3}}, 16, 2, false), std::invalid_argument);
}

// Integer-only signals (a damped resonator with noise from a linear congruential generator), so the same
// samples come out on every platform.
std::vector<std::int64_t> resonator(std::uint64_t seed, unsigned bits, std::size_t frames) {
  const std::int64_t high = (std::int64_t{1} << (bits - 1)) - 1;
  std::uint64_t state = seed;
  std::int64_t previous = 0, before = 0;
  std::vector<std::int64_t> x(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const auto noise = static_cast<std::int64_t>(state >> 40) - (std::int64_t{1} << 23);
    const std::int64_t kick = i % 997 == 0 ? high / 2 : 0;
    std::int64_t next = (previous * 32000 >> 14) - (before * 16300 >> 14) + kick + (noise >> (34 - bits));
    next = std::clamp(next, -high - 1, high);
    before = previous;
    previous = next;
    x[i] = next;
  }
  return x;
}

// The encoder's choices decide the archive's bytes, so its output stays the same from one version to the next:
// a digest of the blocks it writes over layouts, efforts and signal kinds, recorded once.
TEST(NacEncoder, OutputIsStable) {
  Crc32 digest;
  std::uint64_t total = 0;
  std::uint64_t seed = 1;
  for (const unsigned channels : {1u, 2u, 3u}) {
    for (const unsigned bits : {8u, 16u, 24u, 32u}) {
      for (const std::size_t frames : {std::size_t{4096}, std::size_t{1000}, std::size_t{63}, std::size_t{1}}) {
        ChannelSamples input;
        for (unsigned c = 0; c < channels; ++c) input.push_back(resonator(seed++, bits, frames));
        if (channels == 2 && seed % 3 == 0) input[1] = input[0];
        if (channels == 3) {
          for (auto& sample : input[2]) sample = sample / 16 * 16;
        }
        for (unsigned effort = 0; effort <= 2; ++effort) {
          const Bytes block = nac_encode_block(input, bits, effort, false);
          digest.update(block);
          total += block.size();
        }
      }
    }
  }
  EXPECT_EQ(total, 512802u);
  EXPECT_EQ(digest.value(), 1391637916u);
}

TEST(NacRice, EstimateBoundsTheSizeWritten) {
  std::mt19937_64 random(1);
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{1000}, std::size_t{4096}}) {
    std::vector<std::int64_t> residual(count);
    for (std::size_t i = 0; i < count; ++i) {
      // quiet first half, loud second half: partitions pay for long residuals
      const std::int64_t scale = i < count / 2 ? 4 : 5000;
      residual[i] = std::uniform_int_distribution<std::int64_t>(-scale, scale)(random);
    }
    const auto partitioning = nac_rice_partitions(residual);
    ASSERT_TRUE(partitioning.has_value());
    if (count <= 31) {
      EXPECT_EQ(partitioning->order, 0u);
    }
    if (count == 4096) {
      EXPECT_GT(partitioning->order, 0u);
    }
    BitWriter writer;
    writer.put(1, 1);  // a marker bit so the written size can be told from the padding
    nac_encode_residual(writer, residual, *partitioning);
    writer.put(1, 1);
    const Bytes bytes = writer.finish();
    unsigned padding = 0;
    while ((bytes.back() >> padding & 1) == 0) ++padding;
    // the estimate shifts each partition's sum at once, so it rounds down less than the values do one by one
    const std::uint64_t written = bytes.size() * 8 - padding - 2;
    EXPECT_LE(written, partitioning->bits) << count;
    EXPECT_GE(written + count, partitioning->bits) << count;
  }
}

TEST(NacRice, RefusesCodesTooLargeToWrite) {
  const std::vector<std::int64_t> residual{0, std::int64_t{1} << 60, 3};
  EXPECT_EQ(nac_rice_partitions(residual), std::nullopt);
}

}  // namespace
}  // namespace dorvex
