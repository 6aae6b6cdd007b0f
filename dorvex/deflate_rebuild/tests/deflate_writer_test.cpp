/*
 * Checks the Deflate writer on hand-built blocks. It covers bits of consecutive blocks packed into
 * shared bytes, a partial byte held back after a non-final block, bit-reversed canonical codes,
 * dynamic headers written with their code-length runs exactly as given, and refusal of each field
 * outside its Deflate range. Byte-exact expectations are cross-checked with zlib's inflate, and
 * the header test also round-trips through the project's reader.
 */
#include "deflate/deflate_writer.h"

#include <gtest/gtest.h>

#include "deflate/deflate_reader.h"
#include "support/stream_builder.h"
#include "support/zlib_streams.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using namespace deflate_rebuild::testing;
using Bytes = std::vector<std::uint8_t>;

// The fixed block ends after 18 bits, so the stored block's three header bits sit inside the third
// byte. Only after them is the stream padded to a byte boundary for the stored length fields.
TEST(DeflateWriter, StoredBlockAfterAFixedBlockSharesItsLastByte) {
  DeflateBitWriter writer;
  write_deflate_block(writer, fixed_block(literals("a"), false));
  write_deflate_block(writer, stored_block("xy", true));
  // 3 header bits, 8 for 'a', 7 for the end of block; BFINAL and BTYPE of the stored block at bits 18 to 20.
  const Bytes expected{0x4A, 0x04, 0x04, 0x02, 0x00, 0xFD, 0xFF, 'x', 'y'};
  EXPECT_EQ(writer.output(), expected);
  // Inflating the same bytes with zlib shows that a standard decoder reads the two blocks as one
  // text.
  EXPECT_EQ(zlib_inflate(expected), bytes_of("axy"));
}

TEST(DeflateWriter, ANonFinalLastBlockLeavesItsPartialByteInTheBuffer) {
  DeflateBitWriter writer;
  // An empty fixed block is 3 header bits plus a 7-bit end of block, 10 bits in all. Flush writes
  // the one whole byte and keeps the other 2 bits pending.
  write_deflate_block(writer, fixed_block({}, false));
  writer.flush();
  EXPECT_EQ(writer.output(), (Bytes{0x02}));
  EXPECT_EQ(writer.pending_bits(), 2u);
}

TEST(DeflateWriter, CanonicalCodesAreBitReversed) {
  // The example code of RFC 1951: lengths (3, 3, 3, 3, 3, 2, 4, 4) give 010, 011, 100, 101, 110, 00, 1110, 1111.
  const std::vector<std::uint16_t> expected{0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111};
  // Each code is stored bit-reversed because Deflate sends Huffman codes first bit first while
  // packing bits from the low end; symbol 1's code 011 becomes 110.
  EXPECT_EQ(huffman_encode_table(std::vector<std::uint8_t>{3, 3, 3, 3, 3, 2, 4, 4}), expected);
  // Lengths {0, 1, 0, 1} give symbols 1 and 3 the codes 0 and 1; symbols of length zero get 0.
  EXPECT_EQ(huffman_encode_table(std::vector<std::uint8_t>{0, 1, 0, 1}), (std::vector<std::uint16_t>{0, 0, 0, 1}));
}

TEST(DeflateWriter, HeaderRunsAreWrittenAsTransmitted) {
  // Zeros for 0..99 sent as 18, 17 and a 16 run that repeats a zero: not the shortest form, kept as it is.
  std::vector<CodeLengthRun> runs{{18, 90}, {17, 7}, {16, 3}};
  // Symbols 100..157 take length 8 and 158..256 take length 7. Since 58/256 + 99/128 = 1, the
  // literal/length code is complete.
  for (int symbol = 100; symbol <= 256; ++symbol) runs.push_back({0, static_cast<std::uint8_t>(symbol < 158 ? 8 : 7)});
  // Two distance codes of length 1 form a complete code for the two symbols.
  runs.push_back({0, 1});
  runs.push_back({0, 1});
  const DeflateBlock block{DynamicBlock{literals("dd"), header_with_runs(257, 2, runs)}, true};
  const auto stream = write_blocks({block});
  PlainText plain;
  const auto read = read_deflate_stream(stream, plain, 1000);
  ASSERT_EQ(read.blocks.size(), 1u);
  // Block equality shows the reader recovers the very runs given, so the writer neither merged nor
  // shortened them.
  EXPECT_EQ(read.blocks[0], block);
  EXPECT_EQ(zlib_inflate(stream), bytes_of("dd"));
}

TEST(DeflateWriter, RefusesFieldsOutsideTheirDeflateRanges) {
  // Builds a valid dynamic block, then lets each case damage one header field.
  const auto with_header = [](auto change) {
    DeflateBlock block = dynamic_block(complete_literal_lengths(), {1, 1}, literals("x"), true);
    change(std::get<DynamicBlock>(block.contents).header);
    return block;
  };
  const struct {
    const char* name;
    DeflateBlock block;
  } cases[] = {
      {"HLIT of 289", with_header([](DynamicHeader& h) { h.num_literals = 289; })},
      {"HDIST of 0", with_header([](DynamicHeader& h) { h.num_dist = 0; })},
      {"HCLEN of 20", with_header([](DynamicHeader& h) { h.num_code_lengths = 20; })},
      {"code-length code length 8", with_header([](DynamicHeader& h) { h.code_length_lengths[3] = 8; })},
      {"code length 16", with_header([](DynamicHeader& h) {
         // Code lengths stop at 15; a first field of 0 marks a single length.
         h.runs[5] = {0, 16};
       })},
      {"repeat of 7", with_header([](DynamicHeader& h) {
         // Code 16 repeats the previous length 3 to 6 times.
         h.runs.push_back({16, 7});
       })},
      {"zero run of 139", with_header([](DynamicHeader& h) {
         // Code 18 covers zero runs of 11 to 138.
         h.runs.push_back({18, 139});
       })},
      {"run code 15", with_header([](DynamicHeader& h) {
         // 15 is neither 0 nor one of the repeat codes 16 to 18.
         h.runs.push_back({15, 3});
       })},
      {"distance 32769", fixed_block({DeflateToken::literal('a'), reference(3, 32769)}, true)},
      {"stored block of 65536 bytes", stored_block(std::string(65536, 's'), true)},
  };
  for (const auto& c : cases) {
    DeflateBitWriter writer;
    // Each case starts from a fresh writer, so bits left by an earlier refused write cannot affect
    // it.
    EXPECT_THROW(write_deflate_block(writer, c.block), InternalCheckFailure) << c.name;
  }
}

}  // namespace
}  // namespace deflate_rebuild
