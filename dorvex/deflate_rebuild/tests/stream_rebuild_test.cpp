// Streams made by zlib, recorded with zlib's own parameters, rebuild bit for bit with (nearly) no corrections.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "stream_processor.h"
#include "support/known_parameters.h"
#include "support/stream_builder.h"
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

// The rebuild hands its bytes on block by block, reading the plain text in place.
void expect_rebuilt(std::span<const std::uint8_t> stream, const RecordedStream& recorded) {
  PlainText plain;
  plain.data = recorded.plain;
  std::vector<std::uint8_t> rebuilt;
  std::size_t pieces = 0;
  recreate_deflate_stream(plain, recorded.record, unlimited, [&](std::span<const std::uint8_t> bytes) {
    rebuilt.insert(rebuilt.end(), bytes.begin(), bytes.end());
    ++pieces;
  });
  EXPECT_EQ(pieces, recorded.blocks.size());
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

TEST(StreamRebuild, FlushedStoredAndCutStreamsRebuildExactly) {
  auto mixed = sample_text(60000, 8);
  std::mt19937 random(3);
  for (std::size_t i = 20000; i < 30000; ++i) mixed[i] = static_cast<std::uint8_t>(random());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::size_t keep;  // bytes of the stream handed over; the rest is cut off
  };
  const auto flushed = zlib_deflate(sample_text(20000, 2), {6, 15, 8, 0, 3000});
  const Case cases[] = {
      // An incompressible stretch makes zlib choose stored blocks.
      {"stored blocks", zlib_deflate(mixed, {6, 15, 8, 0, 0}), 0},
      // Each sync flush ends with an empty stored block; the stream ends with an empty final block.
      {"sync flushes", flushed, 0},
      // Cut inside a later block: the complete blocks rebuild, without the last partly used byte.
      {"cut stream", flushed, flushed.size() / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const std::uint8_t> stream(c.stream.data(), c.keep != 0 ? c.keep : c.stream.size());
    const RecordedStream recorded = record_with_parameters(stream, zlib_parameters(6));
    EXPECT_LE(recorded.corrections.total_nonzero(), 3 * recorded.blocks.size());
    expect_rebuilt(stream, recorded);
  }
}

TEST(StreamRebuild, SyncFlushBeforeTheEndUsesEndOfStream) {
  // The plain text is used up two blocks before the end: an empty stored block, then an empty final block.
  const auto stream =
      write_blocks({fixed_block(literals("flushed"), false), stored_block("", false), fixed_block({}, true)});
  const auto recorded =
      record_with_parameters(stream, parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::SomeFixed));
  EXPECT_TRUE(recorded.corrections.used(CorrectionKind::EndOfStream));
  expect_rebuilt(stream, recorded);
  EXPECT_EQ(std::vector<std::uint8_t>(stream.end() - 6, stream.end()),
            (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00}));
}

TEST(StreamRebuild, StreamsWithoutMatches) {
  // One empty final fixed block.
  const std::vector<std::uint8_t> empty_fixed{0x03, 0x00};
  const auto empty =
      record_with_parameters(empty_fixed, parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::FixedOnly));
  EXPECT_TRUE(empty.plain.empty());
  EXPECT_EQ(recreate_deflate_stream({}, empty.record, unlimited), empty_fixed);

  // Literals only, no hash chain: nothing to correct, and the coder writes its six zero bytes.
  const std::vector<std::uint8_t> text{'d', 'e', 'f', 'l', 'a', 't', 'e'};
  const auto literal_stream = zlib_deflate(text, {6, 15, 8, 2 /* Z_HUFFMAN_ONLY */, 0});
  const auto literals =
      record_with_parameters(literal_stream, parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::FixedOnly));
  EXPECT_EQ(literals.corrections.total_nonzero(), 0u);
  EXPECT_EQ(read_reconstruction_record(literals.record).corrections, std::vector<std::uint8_t>(6, 0));
  expect_rebuilt(literal_stream, literals);

  // Stored only.
  const auto stored_stream = zlib_deflate(text, {0, 15, 8, 0, 0});
  expect_rebuilt(
      stored_stream,
      record_with_parameters(stored_stream, parameters_without_matches(MatchMode::StoredOnly, TreeMode::StoredOnly)));
}

TEST(StreamRebuild, MalformedRecordFailsWithItsCode) {
  try {
    recreate_deflate_stream({}, {}, unlimited);
    FAIL() << "an empty record was accepted";
  } catch (const VellomarErrorInternal& error) {
    EXPECT_EQ(error.exit_code(), ExitCode::InvalidCompressedWrapper);
  }
}

}  // namespace
}  // namespace deflate_rebuild
