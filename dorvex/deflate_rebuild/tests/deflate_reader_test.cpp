/*
 * Tests read_deflate_stream on malformed streams, checking each case's exit code, the first line
 * of its message and the place line the error carries. Input cut inside a later block and a
 * plain-text limit reached in a later block must both keep the complete earlier blocks. Streams at
 * the edges of the format must read back to the same blocks and consume all their bytes, and where
 * zlib accepts them, give zlib's plain text. A final case reads behind a plain-text prefix and
 * stops before trailing bytes.
 */
#include "deflate/deflate_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "deflate/deflate_writer.h"
#include "support/stream_builder.h"
#include "support/zlib_streams.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using namespace deflate_rebuild::testing;

// The limit is far above any plain text these streams produce, so only the cases that set their
// own limit can hit it.
constexpr std::uint64_t no_limit = 1u << 30;

// Error messages gain place lines after a newline, so only the text before the first '\n' is
// compared.
std::string first_line(const std::string& message) { return message.substr(0, message.find('\n')); }

// Writes BFINAL and BTYPE of a fixed block.
void open_fixed(DeflateBitWriter& writer, bool last) {
  writer.put_bits(last ? 1 : 0, 1);
  // BTYPE 1 selects the fixed Huffman codes.
  writer.put_bits(1, 2);
}

std::vector<std::uint8_t> finish(DeflateBitWriter& writer) {
  // Padding flushes the last partly filled byte into the output.
  writer.pad_to_byte();
  return writer.take_output();
}

TEST(DeflateReader, MalformedStreamsFailWithTheirCodesAndMessages) {
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> stream;
    ExitCode code;
    const char* message;
    std::uint64_t limit = no_limit;
  };
  const Case cases[] = {
      {"empty input", [] { return std::vector<std::uint8_t>{}; }, ExitCode::ShortRead, "failed to fill whole buffer"},
      {"input ends inside the first block",
       [] {
         auto bytes = write_blocks({fixed_block(literals("hello, world"), true)});
         // Dropping the last 3 bytes leaves the reader inside the block's symbols.
         bytes.resize(bytes.size() - 3);
         return bytes;
       },
       ExitCode::ShortRead, "failed to fill whole buffer"},
      {"stored block cut inside its bytes",
       [] {
         auto bytes = write_blocks({stored_block("abcdef", true)});
         bytes.pop_back();
         return bytes;
       },
       ExitCode::ShortRead, "failed to fill whole buffer"},
      {"block type 3",
       [] {
         DeflateBitWriter w;
         // BTYPE 3 is reserved in Deflate.
         w.put_bits(1, 1);
         w.put_bits(3, 2);
         return finish(w);
       },
       ExitCode::InvalidDeflate, "Invalid block type"},
      {"stored length and complement disagree",
       [] {
         return std::vector<std::uint8_t>{0x01, 0x05, 0x00, 0xFF, 0xFF};
       },
       ExitCode::InvalidDeflate, "Block length mismatch"},
      {"set bit before a stored block's lengths",
       [] {
         // Padding bits between a stored block's header and its lengths must be zero, and this
         // case has its own exit code apart from InvalidDeflate.
         return std::vector<std::uint8_t>{0x09, 0x00, 0x00, 0xFF, 0xFF};
       },
       ExitCode::NonZeroPadding, "nonzero padding found before uncompressed block"},
      {"literal/length symbol 286",
       [] {
         DeflateBitWriter w;
         open_fixed(w, true);
         // Symbols 286 and 287 exist in the fixed code's tables but mean nothing in Deflate.
         put_fixed_literal_length(w, 286);
         return finish(w);
       },
       ExitCode::InvalidDeflate, "Invalid length code"},
      {"length 258 from symbol 284",
       [] {
         DeflateBitWriter w;
         open_fixed(w, true);
         put_fixed_literal_length(w, 'a');
         put_fixed_literal_length(w, 284);
         // Symbol 284's base of 227 plus 31 from its 5 extra bits reaches 258, which Deflate codes
         // only with symbol 285.
         w.put_bits(31, 5);
         put_fixed_distance(w, 0);
         put_fixed_literal_length(w, 256);
         return finish(w);
       },
       ExitCode::InvalidDeflate, "Non-standard 258 length code"},
      {"distance symbol 30",
       [] {
         DeflateBitWriter w;
         open_fixed(w, true);
         put_fixed_literal_length(w, 'a');
         put_fixed_literal_length(w, 257);
         // Distance symbols 30 and 31 are invalid, so the reader fails before any end-of-block
         // symbol is needed.
         put_fixed_distance(w, 30);
         return finish(w);
       },
       ExitCode::InvalidDeflate, "Invalid distance code"},
      {"distance beyond the plain text",
       [] {
         return write_blocks(
             {fixed_block({DeflateToken::literal('a'), DeflateToken::literal('b'), reference(3, 3)}, true)});
       },
       ExitCode::InvalidDeflate, "Invalid distance in reference"},
      {"distance code of one symbol",
       [] { return write_blocks({dynamic_block(complete_literal_lengths(), {1}, literals("x"), true)}); },
       ExitCode::InvalidDeflate, "Invalid Huffman code lengths"},
      {"over-subscribed literal/length code",
       [] {
         auto lengths = complete_literal_lengths();
         // Setting symbol 0 to length 7 in an otherwise complete code over-subscribes it.
         lengths[0] = 7;
         return write_blocks({dynamic_block(lengths, {1, 1}, literals("x"), true)});
       },
       ExitCode::InvalidDeflate, "Invalid Huffman code lengths"},
      {"incomplete code-length code",
       [] {
         auto block = dynamic_block(complete_literal_lengths(), {1, 1}, literals("x"), true);
         // Without a length for code-length symbol 18, the code-length code no longer covers all
         // its bit patterns.
         std::get<DynamicBlock>(block.contents).header.code_length_lengths[18] = 0;
         return write_blocks({block});
       },
       ExitCode::InvalidDeflate, "Invalid Huffman code lengths"},
      {"code-length runs overshoot HLIT + HDIST",
       [] {
         // HLIT 257 plus HDIST 1 asks for 258 lengths, but two runs of 138 zeros give 276.
         DeflateBlock block{DynamicBlock{{}, header_with_runs(257, 1, {{18, 138}, {18, 138}})}, true};
         return write_blocks({block});
       },
       ExitCode::InvalidDeflate, "Code table should be same size as hdist + hlit"},
      {"set bit after the final block",
       [] {
         DeflateBitWriter w;
         open_fixed(w, true);
         put_fixed_literal_length(w, 256);
         // The bits go out low first, so the third one is set and lands in the padding of the
         // final byte.
         w.put_bits(0b100, 3);
         return finish(w);
       },
       ExitCode::NonZeroPadding, "nonzero padding found at end of stream"},
      {"plain text beyond the limit in the first block",
       [] { return write_blocks({fixed_block(literals("abc"), true)}); }, ExitCode::PlainTextLimit,
       "Plain text limit exceeded", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = c.stream();
    PlainText plain;
    try {
      read_deflate_stream(stream, plain, c.limit);
      ADD_FAILURE() << "read without an error";
    } catch (const VellomarErrorInternal& error) {
      EXPECT_EQ(error.exit_code(), c.code);
      EXPECT_EQ(first_line(error.message()), c.message);
      // The place line shows that the error came from the reader's own source.
      EXPECT_NE(error.message().find("\n at deflate/"), std::string::npos) << error.message();
    }
  }
}

TEST(DeflateReader, InputEndingInALaterBlockKeepsTheCompleteBlocks) {
  struct Case {
    const char* name;
    DeflateBlock first;
    std::uint64_t consumed;  // whole bytes of the first block only
  };
  // A fixed block of three literals ends at bit 34, inside byte 4; a stored block ends on a byte boundary.
  const Case cases[] = {{"boundary inside a byte", fixed_block(literals("abc"), false), 4},
                        {"boundary between bytes", stored_block("abc", false), 8}};
  // The second block is long enough that the first c.consumed + 10 bytes end inside it.
  const auto second = fixed_block(literals("a second block, long enough to be cut in its middle"), true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = write_blocks({c.first, second});
    PlainText plain;
    const auto read = read_deflate_stream(std::span(stream).first(c.consumed + 10), plain, no_limit);
    EXPECT_FALSE(read.final_block_reached);
    ASSERT_EQ(read.blocks.size(), 1u);
    EXPECT_EQ(read.blocks[0], c.first);
    // A fixed block with three literals fills 3 bytes and 2 bits of byte 4, so only 4 whole bytes
    // count. A stored block's 3 header bits, padding, 4 length bytes and 3 data bytes make exactly
    // 8.
    EXPECT_EQ(read.consumed, c.consumed);
    EXPECT_EQ(plain.data, bytes_of("abc"));
  }
}

TEST(DeflateReader, PlainTextLimitInALaterBlockKeepsTheCompleteBlocks) {
  const auto stream = write_blocks({fixed_block(literals("abc"), false), fixed_block(literals("defghijk"), true)});
  PlainText plain;
  // The limit is checked before each symbol, so the first block may reach it exactly.
  const auto read = read_deflate_stream(stream, plain, 3);
  EXPECT_FALSE(read.final_block_reached);
  EXPECT_EQ(read.blocks.size(), 1u);
  // As in the boundary-inside-a-byte case, the fixed block's bits end inside byte 4, so 4 whole
  // bytes are consumed.
  EXPECT_EQ(read.consumed, 4u);
  EXPECT_EQ(plain.data, bytes_of("abc"));
}

TEST(DeflateReader, AcceptsTheEdgesOfTheFormat) {
  struct Case {
    const char* name;
    std::vector<DeflateBlock> blocks;
    std::string plain;
    // zlib refuses HLIT above 286 even when the body never uses those symbols, and a leading repeat.
    bool zlib_accepts = true;
  };
  std::vector<std::uint8_t> all_288(288, 8);
  // 224 codes of 8 bits and 64 of 9 bits give 224/256 + 64/512 = 1, a complete code over all 288
  // symbols.
  std::fill(all_288.begin() + 224, all_288.end(), 9);
  auto leading_repeat = dynamic_block(complete_literal_lengths(), {1, 1}, literals("xy"), true);
  auto& runs = std::get<DynamicBlock>(leading_repeat.contents).header.runs;
  // Symbols 0 to 2 get length 0 from a leading repeat; 3 to 5 move up to length 7 to keep the code complete.
  runs.erase(runs.begin(), runs.begin() + 3);
  runs.insert(runs.begin(), {16, 3});
  for (int i = 1; i <= 3; ++i) runs[i] = {0, 7};
  const Case cases[] = {
      {"distance equal to the whole plain text",
       {fixed_block({DeflateToken::literal('a'), DeflateToken::literal('b'), reference(3, 2)}, true)},
       "ababa"},
      {"length 258 from symbol 285",
       {fixed_block({DeflateToken::literal('z'), reference(258, 1)}, true)},
       std::string(259, 'z')},
      {"empty stored block", {stored_block("", true)}, ""},
      {"empty stored block after a fixed block (sync flush)",
       {fixed_block(literals("abc"), false), stored_block("", false), fixed_block({}, true)},
       "abc"},
      {"HLIT of 288 with symbols 286 and 287 unused",
       {dynamic_block(all_288, {1, 1}, literals("q"), true)},
       "q",
       false},
      {"dynamic header starting with a repeat", {leading_repeat}, "xy", false},
      {"largest distance",
       {stored_block(std::string(32768, 'w'), false), fixed_block({reference(258, 32768)}, true)},
       std::string(32768 + 258, 'w')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = write_blocks(c.blocks);
    PlainText plain;
    const auto read = read_deflate_stream(stream, plain, no_limit);
    EXPECT_TRUE(read.final_block_reached);
    // The blocks read must equal those written, so the reader loses nothing the writer encodes.
    EXPECT_EQ(read.blocks, c.blocks);
    EXPECT_EQ(read.consumed, stream.size());
    EXPECT_EQ(plain.data, bytes_of(c.plain));
    if (c.zlib_accepts) {
      EXPECT_EQ(zlib_inflate(stream), plain.data);
    }
  }
}

TEST(DeflateReader, ReadsBehindAPrefixAndStopsAtTheStreamEnd) {
  // Length 4 at distance 3 reaches back into the 3-byte prefix and overlaps, giving "xyzx".
  const auto stream = write_blocks({fixed_block({reference(4, 3), DeflateToken::literal('!')}, true)});
  auto with_trailer = stream;
  with_trailer.insert(with_trailer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  PlainText plain;
  plain.data = bytes_of("xyz");
  plain.prefix_length = 3;
  const auto read = read_deflate_stream(with_trailer, plain, no_limit);
  // The four trailing bytes are left unread.
  EXPECT_EQ(read.consumed, stream.size());
  // The plain text keeps the prefix in front of the new bytes.
  EXPECT_EQ(plain.data, bytes_of("xyzxyzx!"));
}

}  // namespace
}  // namespace deflate_rebuild
