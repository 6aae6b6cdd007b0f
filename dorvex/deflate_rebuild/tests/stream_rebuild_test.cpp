// Streams made by zlib, recorded with zlib's own parameters, rebuild bit for bit with (nearly) no corrections.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "stream_processor.h"
#include "support/known_parameters.h"
#include "support/zlib_streams.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using namespace deflate_rebuild::testing;

constexpr std::uint64_t unlimited = ~std::uint64_t{0};

// Little-endian records with counters, small values, zero padding and some noise.
std::vector<std::uint8_t> sample_binary(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out;
  for (std::uint32_t record = 0; out.size() < size; ++record) {
    const std::uint32_t fields[] = {record, record * 16 + 0x400000, static_cast<std::uint32_t>(random() % 300), 0,
                                     static_cast<std::uint32_t>(random())};
    for (const auto field : fields) {
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(field >> (8 * b)));
    }
    if (random() % 8 == 0) out.insert(out.end(), random() % 40, 0);
  }
  out.resize(size);
  return out;
}

void expect_rebuilt(std::span<const std::uint8_t> stream, const RecordedStream& recorded) {
  const auto rebuilt = recreate_deflate_stream(recorded.plain, recorded.record, unlimited);
  ASSERT_EQ(rebuilt.size(), recorded.consumed);
  const auto difference = std::mismatch(rebuilt.begin(), rebuilt.end(), stream.begin()).first;
  EXPECT_EQ(difference, rebuilt.end()) << "first difference at byte " << (difference - rebuilt.begin());
}

TEST(StreamRebuild, ZlibLevelsRebuildBitForBitWithTheirOwnParameters) {
  struct Input {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Both longer than 64 KiB, so the chains rebase on the way.
  const Input inputs[] = {{"text", sample_text(100000, 21)}, {"binary", sample_binary(90000, 4)}};
  for (const auto& input : inputs) {
    for (int level = 1; level <= 9; ++level) {
      SCOPED_TRACE(std::string(input.name) + " level " + std::to_string(level));
      const auto stream = zlib_deflate(input.bytes, {level, 15, 8, 0, 0});
      const RecordedStream recorded = record_with_parameters(stream, zlib_parameters(level));
      ASSERT_EQ(recorded.plain, input.bytes);
      std::printf("%s level %d: %zu bytes, %zu blocks, %llu corrections, record %zu bytes\n", input.name, level,
                  stream.size(), recorded.blocks.size(),
                  static_cast<unsigned long long>(recorded.corrections.total_nonzero()), recorded.record.size());
      expect_rebuilt(stream, recorded);
    }
  }
}

}  // namespace
}  // namespace deflate_rebuild
