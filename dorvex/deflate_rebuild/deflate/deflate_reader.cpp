/*
 * Decodes a raw Deflate stream block by block, keeping a record of each block and appending its
 * decoded bytes to plain.data. read_deflate_stream reads each block header and dispatches to the
 * stored, fixed or dynamic reader. The fixed and dynamic readers build their decode tables and
 * then share read_deflate_block for the body. Back-references resolve against all of plain.data.
 * When the input runs out or the limit is passed after a complete block, the result is cut back to
 * the last block boundary.
 */
#include "deflate/deflate_reader.h"

#include <array>

#include "deflate/deflate_constants.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

enum BlockType : std::uint32_t { stored_type = 0, fixed_type = 1, dynamic_type = 2 };

[[noreturn]] void throw_invalid(std::string_view message, const SourcePlace& place = SourcePlace::current()) {
  throw vellomar_error(ExitCode::InvalidDeflate, message, place);
}

StoredBlock read_stored_block(DeflateBitReader& reader, PlainText& plain) {
  // Stored data starts on a byte boundary; any set bit among those skipped to reach it is refused
  // rather than dropped.
  if (reader.drop_to_byte_boundary()) {
    throw vellomar_error(ExitCode::NonZeroPadding, "nonzero padding found before uncompressed block");
  }
  const auto header = reader.take_bytes(4);
  const std::uint32_t length = header[0] | header[1] << 8;
  const std::uint32_t complement = header[2] | header[3] << 8;
  // NLEN must be the one's complement of LEN: a 5-byte block has the header bytes 05 00 FA FF, and
  // 0x0005 ^ 0xFFFA is 0xFFFF.
  if ((length ^ complement) != 0xFFFF) throw_invalid("Block length mismatch");
  const auto bytes = reader.take_bytes(length);
  plain.data.insert(plain.data.end(), bytes.begin(), bytes.end());
  return StoredBlock{{bytes.begin(), bytes.end()}};
}

FixedBlock read_fixed_block(DeflateBitReader& reader, PlainText& plain, std::uint64_t limit) {
  constexpr FixedCodeLengths fixed = fixed_code_lengths();
  const auto literal_length = HuffmanDecodeTable::build(fixed.literal_length);
  const auto distance = HuffmanDecodeTable::build(fixed.distance);
  FixedBlock block;
  read_deflate_block(literal_length, distance, block.tokens, plain, reader, limit);
  return block;
}

// Decodes code-length symbols until `wanted` lengths are described. The runs stay unexpanded so
// that the header can be written back exactly as sent. For example, an 18 followed by the extra
// bits 127 becomes one run of 11 + 127 = 138.
std::vector<CodeLengthRun> read_code_length_runs(DeflateBitReader& reader, const HuffmanDecodeTable& code,
                                                 std::uint32_t wanted) {
  struct RunForm {
    int extra_bits;
    std::uint8_t base;
  };
  constexpr std::array<RunForm, 3> repeat_forms{{{2, 3}, {3, 3}, {7, 11}}};  // codes 16, 17, 18
  std::vector<CodeLengthRun> runs;
  std::uint32_t described = 0;
  while (described < wanted) {
    const int symbol = code.decode_symbol(reader);
    if (symbol < 16) {
      runs.push_back({0, static_cast<std::uint8_t>(symbol)});
      described += 1;
      continue;
    }
    const RunForm form = repeat_forms[symbol - 16];
    const auto value = static_cast<std::uint8_t>(form.base + reader.read_bits(form.extra_bits));
    runs.push_back({static_cast<std::uint8_t>(symbol), value});
    described += value;
  }
  // A run may cross from the literal/length lengths into the distance lengths, but not past their
  // total. With 258 wanted and 250 already described, an 18 run of 138 is refused.
  if (described > wanted) throw_invalid("Code table should be same size as hdist + hlit");
  return runs;
}

DynamicBlock read_dynamic_block(DeflateBitReader& reader, PlainText& plain, std::uint64_t limit) {
  DynamicBlock block;
  DynamicHeader& header = block.header;
  // The offsets 257, 1 and 4 give HLIT 257..288, HDIST 1..32 and HCLEN 4..19.
  header.num_literals = static_cast<std::uint16_t>(reader.read_bits(5) + 257);
  header.num_dist = static_cast<std::uint8_t>(reader.read_bits(5) + 1);
  header.num_code_lengths = static_cast<std::uint8_t>(reader.read_bits(4) + 4);
  for (int i = 0; i < header.num_code_lengths; ++i) {
    header.code_length_lengths[code_length_order[i]] = static_cast<std::uint8_t>(reader.read_bits(3));
  }
  const auto code = HuffmanDecodeTable::build(header.code_length_lengths);
  header.runs = read_code_length_runs(reader, code, header.num_literals + header.num_dist);
  const auto lengths = expand_code_length_runs(header);
  const auto literal_length = HuffmanDecodeTable::build(lengths.literal_length);
  const auto distance = HuffmanDecodeTable::build(lengths.distance);
  read_deflate_block(literal_length, distance, block.tokens, plain, reader, limit);
  return block;
}

}  // namespace

void read_deflate_block(const HuffmanDecodeTable& literal_length, const HuffmanDecodeTable& distance,
                        std::vector<DeflateToken>& tokens, PlainText& plain, DeflateBitReader& reader,
                        std::uint64_t limit) {
  std::vector<std::uint8_t>& data = plain.data;
  for (;;) {
    reader.fast_refill();
    // The limit is checked before each symbol, so a body can pass it with its last literal or
    // match and still end normally. The failure then comes at the next symbol, possibly in a later
    // block.
    if (plain.stream_length() > limit) throw vellomar_error(ExitCode::PlainTextLimit, "Plain text limit exceeded");
    const int symbol = literal_length.decode_symbol(reader);
    if (symbol < end_of_block) {
      data.push_back(static_cast<std::uint8_t>(symbol));
      tokens.push_back(DeflateToken::literal(static_cast<std::uint8_t>(symbol)));
      continue;
    }
    if (symbol == end_of_block) return;
    const int length_code = symbol - first_length_symbol;
    if (length_code >= static_cast<int>(length_base.size())) throw_invalid("Invalid length code");
    const std::uint32_t length = length_base[length_code] + reader.read_bits(length_extra_bits[length_code]);
    // Code 27 covers 227 + 0..31, so its largest extra value also gives 258; only code 28 may
    // produce that length.
    if (length == 258 && length_code != 28) throw_invalid("Non-standard 258 length code");
    const int distance_code = distance.decode_symbol(reader);
    if (distance_code >= static_cast<int>(distance_base.size())) throw_invalid("Invalid distance code");
    const std::uint32_t dist = distance_base[distance_code] + reader.read_bits(distance_extra_bits[distance_code]);
    // A distance may reach into bytes that plain.data held before this stream began, but never
    // before its start.
    if (dist > data.size()) throw_invalid("Invalid distance in reference");
    // Byte by byte, so an overlapping copy repeats its pattern.
    for (std::uint32_t i = 0; i < length; ++i) data.push_back(data[data.size() - dist]);
    // The token stores the length minus 3, which is 0..255, so it fits in a byte.
    tokens.push_back(
        DeflateToken::reference({static_cast<std::uint8_t>(length - 3), static_cast<std::uint16_t>(dist)}));
  }
}

DeflateStreamRead read_deflate_stream(std::span<const std::uint8_t> input, PlainText& plain, std::uint64_t limit,
                                      const BlockHook& after_each_block) {
  DeflateBitReader reader(input);
  DeflateStreamRead result;
  // The boundary marks the end of the last complete non-final block. It starts at the stream's
  // first bit and at plain.data's size on entry.
  std::uint64_t boundary_bits = 0;
  std::size_t boundary_plain = plain.data.size();
  try {
    for (;;) {
      DeflateBlock block;
      block.last = reader.read_bits(1) != 0;
      switch (reader.read_bits(2)) {
        case stored_type:
          block.contents = read_stored_block(reader, plain);
          break;
        case fixed_type:
          block.contents = read_fixed_block(reader, plain, limit);
          break;
        case dynamic_type:
          block.contents = read_dynamic_block(reader, plain, limit);
          break;
        default:
          throw_invalid("Invalid block type");
      }
      result.blocks.push_back(std::move(block));
      if (result.blocks.back().last) {
        if (reader.drop_to_byte_boundary()) {
          throw vellomar_error(ExitCode::NonZeroPadding, "nonzero padding found at end of stream");
        }
        result.final_block_reached = true;
        result.consumed = reader.bit_position() / 8;
        return result;
      }
      boundary_bits = reader.bit_position();
      boundary_plain = plain.data.size();
      // The hook runs only between blocks, after the boundary has moved past the block just read.
      call_hook(after_each_block);
    }
  } catch (const VellomarErrorInternal& error) {
    const bool ended_early = error.exit_code() == ExitCode::ShortRead || error.exit_code() == ExitCode::PlainTextLimit;
    // Only a short read or the plain-text limit counts as an early end, and only after at least
    // one complete block. Any other error propagates unchanged.
    if (!ended_early || result.blocks.empty()) throw;
    plain.data.resize(boundary_plain);
    // The byte in which the last complete block ends belongs to the missing block too.
    result.consumed = boundary_bits / 8;
    // final_block_reached stays false here. For example, a boundary at bit 1003 gives consumed
    // 125: the bytes 0..124 that the complete blocks fill.
    result.plain_limit_reached = error.exit_code() == ExitCode::PlainTextLimit;
    return result;
  }
}

}  // namespace deflate_rebuild
