// Streams made by real compressors are read into blocks and written back bit for bit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "deflate/deflate_reader.h"
#include "deflate/deflate_writer.h"
#include "support/external_tools.h"
#include "support/zlib_streams.h"
#include "temp_dir.h"

namespace deflate_rebuild {
namespace {

using namespace deflate_rebuild::testing;

// The reader's plain text equals zlib's, and the writer gives back exactly the stream's bytes.
void expect_written_back(std::span<const std::uint8_t> stream, std::uint64_t stream_length) {
  // Reading a stream and writing its blocks back must give the stream's exact bytes and zlib's
  // plain text.
  PlainText plain;
  const auto read = read_deflate_stream(stream, plain, 1u << 30);
  ASSERT_TRUE(read.final_block_reached);
  // stream_length excludes any trailer that follows the Deflate data.
  ASSERT_EQ(read.consumed, stream_length);
  EXPECT_EQ(plain.data, zlib_inflate(stream));
  DeflateBitWriter writer;
  for (const auto& block : read.blocks) write_deflate_block(writer, block);
  writer.flush();
  // No bits may wait in the writer after the flush, so the output's size can be compared with the
  // stream's length.
  EXPECT_EQ(writer.pending_bits(), 0u);
  const auto& written = writer.output();
  ASSERT_EQ(written.size(), stream_length);
  // The sizes are already equal, so the stream has at least as many bytes as the compared range.
  const auto first_difference = std::mismatch(written.begin(), written.end(), stream.begin()).first;
  EXPECT_EQ(first_difference, written.end()) << "first difference at byte " << (first_difference - written.begin());
}

std::vector<std::uint8_t> mixed_input() {
  auto data = sample_text(48000, 7);
  // An incompressible stretch, so that compressed levels also choose stored blocks.
  std::mt19937 random(11);
  for (std::size_t i = 20000; i < 26000; ++i) data[i] = static_cast<std::uint8_t>(random());
  return data;
}

// This covers 10 levels × 3 memLevels × 3 windowBits × 5 strategies, 450 streams in all, each
// checked bit for bit.
TEST(DeflateRoundTrip, EveryZlibSettingIsWrittenBackBitForBit) {
  const auto input = mixed_input();
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int level = 0; level <= 9; ++level) {
    for (const int mem_level : {1, 8, 9}) {
      for (const int window_bits : {9, 12, 15}) {
        for (const int strategy : strategies) {
          SCOPED_TRACE("level " + std::to_string(level) + " memLevel " + std::to_string(mem_level) + " windowBits " +
                       std::to_string(window_bits) + " strategy " + std::to_string(strategy));
          const auto stream = zlib_deflate(input, {level, window_bits, mem_level, strategy, 0});
          expect_written_back(stream, stream.size());
        }
      }
    }
  }
}

TEST(DeflateRoundTrip, SyncFlushedZlibStreamsAreWrittenBackBitForBit) {
  const auto input = sample_text(30000, 3);
  for (const int level : {1, 6, 9}) {
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
      SCOPED_TRACE("level " + std::to_string(level) + " strategy " + std::to_string(strategy));
      // The last option, 0 in the other tests, is set to 1000, giving the sync-flushed streams
      // this test is about, with their empty stored blocks between compressed ones.
      const auto stream = zlib_deflate(input, {level, 15, 8, strategy, 1000});
      expect_written_back(stream, stream.size());
    }
  }
}

TEST(DeflateRoundTrip, CommandLineCompressorsAreWrittenBackBitForBit) {
  // Each tool writes into the same scratch directory, and each run overwrites the same output
  // file.
  const qv::testing::TempDir dir;
  const auto source = dir.path() / "input.txt";
  write_file(source, sample_text(200000, 5));
  struct Tool {
    std::vector<std::string> argv;
    bool gzip_wrapped;
  };
  const Tool tools[] = {
      {{"gzip", "-1", "-c", "-n"}, true},
      {{"gzip", "-6", "-c"}, true},
      {{"gzip", "-9", "-c", "-n"}, true},
      {{"pigz", "-6", "-c", "-p", "2", "-b", "32"}, true},
      {{"pigz", "-9", "-c", "-i", "-b", "32"}, true},
      {{"pigz", "-11", "-c", "-b", "64"}, true},
      {{"zopfli", "--deflate", "--i3", "-c"}, false},
  };
  for (const auto& tool : tools) {
    auto argv = tool.argv;
    argv.push_back(source.string());
    std::string label;
    // The label is built from the tool's own arguments only, without the source path.
    for (const auto& arg : tool.argv) label += arg + " ";
    SCOPED_TRACE(label);
    const auto output = dir.path() / "output";
    run_tool(argv, output);
    const auto file = read_file(output);
    if (tool.gzip_wrapped) {
      const auto body = gzip_member_body(file);
      expect_written_back(body, body.size() - 8);  // the CRC-32 and size trailer follows the stream
    } else {
      expect_written_back(file, file.size());
    }
  }
}

}  // namespace
}  // namespace deflate_rebuild
