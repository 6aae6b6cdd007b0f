/*
 * Turns block records back into Deflate bits. Each block gets its BFINAL and BTYPE bits, followed
 * by one of three bodies: aligned stored bytes, tokens under the fixed code, or a dynamic header
 * replayed run by run and then tokens under the codes that header describes. Two compile-time
 * tables map a match length or distance straight to its code. Header fields, stored lengths and
 * distances are range-checked with check_internal before use.
 */
#include "deflate/deflate_writer.h"

#include <array>

#include "deflate/deflate_constants.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// Length code by match length minus 3.
constexpr std::array<std::uint8_t, 256> make_length_codes() {
  // Fills codes 0..27 over their ranges of length minus 3. The bound stops code 27, whose lengths
  // 227..258 include 258, at index 254; index 255 (length 258) is then set to code 28. For
  // example, length 20 is index 17, inside code 12's lengths 19..22.
  std::array<std::uint8_t, 256> codes{};
  for (std::size_t code = 0; code + 1 < length_base.size(); ++code) {
    const int first = length_base[code] - 3;
    for (int i = 0; i < (1 << length_extra_bits[code]) && first + i < 255; ++i) {
      codes[first + i] = static_cast<std::uint8_t>(code);
    }
  }
  codes[255] = 28;
  return codes;
}

// Distance code by distance - 1 up to 256, then by 256 + ((distance - 1) >> 7).
constexpr std::array<std::uint8_t, 512> make_distance_codes() {
  // Distances up to 256 (codes 0..15) are indexed directly. Codes 16 and above span whole
  // multiples of 128 on distance - 1, so a 128-wide bucket never splits between codes. For
  // example, distance 1000 gives 256 + (999 >> 7) = 263, which is code 19 (769..1024). Indexes 256
  // and 257 stay unused.
  std::array<std::uint8_t, 512> codes{};
  for (std::size_t code = 0; code < distance_base.size(); ++code) {
    for (int i = 0; i < (1 << distance_extra_bits[code]); ++i) {
      const int dist = distance_base[code] + i;
      codes[dist <= 256 ? dist - 1 : 256 + ((dist - 1) >> 7)] = static_cast<std::uint8_t>(code);
    }
  }
  return codes;
}

constexpr auto length_codes = make_length_codes();
constexpr auto distance_codes = make_distance_codes();

constexpr int max_distance = 32768;
constexpr int max_stored_length = 0xFFFF;

// Codes arrive already bit-reversed from huffman_encode_table, so they go out through the same
// put_bits as extra bits.
void put_code(DeflateBitWriter& writer, std::uint16_t code, std::uint8_t length) { writer.put_bits(code, length); }

// Refuses header fields outside what read_dynamic_block produces: the counts within their encoded
// ranges, 3-bit code-length code lengths, and runs matching one of the four run forms.
void check_header(const DynamicHeader& header) {
  check_internal(header.num_literals >= 257 && header.num_literals <= literal_length_symbols, "HLIT out of range");
  check_internal(header.num_dist >= 1 && header.num_dist <= distance_symbols, "HDIST out of range");
  check_internal(header.num_code_lengths >= 4 && header.num_code_lengths <= code_length_symbols, "HCLEN out of range");
  for (const auto length : header.code_length_lengths) {
    check_internal(length <= max_code_length_code_bits, "code-length code length out of range");
  }
  for (const auto& run : header.runs) {
    const bool valid = (run.code == 0 && run.value <= max_code_bits) ||
                       (run.code == 16 && run.value >= 3 && run.value <= 6) ||
                       (run.code == 17 && run.value >= 3 && run.value <= 10) ||
                       (run.code == 18 && run.value >= 11 && run.value <= 138);
    check_internal(valid, "code-length run out of range");
  }
}

void write_dynamic_header(DeflateBitWriter& writer, const DynamicHeader& header) {
  check_header(header);
  writer.put_bits(header.num_literals - 257u, 5);
  writer.put_bits(header.num_dist - 1u, 5);
  writer.put_bits(header.num_code_lengths - 4u, 4);
  for (int i = 0; i < header.num_code_lengths; ++i) {
    writer.put_bits(header.code_length_lengths[code_length_order[i]], 3);
  }
  // The code-length code is derived from all 19 lengths, the same way read_dynamic_block builds
  // its decode table.
  const auto codes = huffman_encode_table(header.code_length_lengths);
  for (const auto& run : header.runs) {
    const std::uint8_t symbol = run.code == 0 ? run.value : run.code;
    put_code(writer, codes[symbol], header.code_length_lengths[symbol]);
    switch (run.code) {
      case 16:
        // Repeat counts go out minus the bases the reader adds: a 16 repeating 6 times writes 3 in
        // 2 bits, and an 18 of 138 writes 127 in 7 bits.
        writer.put_bits(run.value - 3u, 2);
        break;
      case 17:
        writer.put_bits(run.value - 3u, 3);
        break;
      case 18:
        writer.put_bits(run.value - 11u, 7);
        break;
      default:
        break;
    }
  }
}

void write_stored(DeflateBitWriter& writer, const StoredBlock& stored) {
  check_internal(stored.bytes.size() <= max_stored_length, "stored block too long");
  // The header starts on a byte boundary. A 5-byte block then gets the header bytes 05 00 FA FF.
  writer.pad_to_byte();
  const auto length = static_cast<std::uint16_t>(stored.bytes.size());
  const auto complement = static_cast<std::uint16_t>(~length);
  const std::array<std::uint8_t, 4> lengths{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                            static_cast<std::uint8_t>(complement),
                                            static_cast<std::uint8_t>(complement >> 8)};
  writer.put_aligned_bytes(lengths);
  writer.put_aligned_bytes(stored.bytes);
}

}  // namespace

// A match writes its length symbol, the length's extra bits, its distance symbol and the
// distance's extra bits, in that order. For example, a stored len of 17 (length 20) maps to code
// 12, symbol 269, and extra value 17 - 16 = 1 in 2 bits.
void write_tokens(DeflateBitWriter& writer, std::span<const DeflateToken> tokens, const HuffmanEncoding& encoding) {
  for (const auto& token : tokens) {
    if (!token.is_reference()) {
      const std::uint8_t byte = token.literal_byte();
      put_code(writer, encoding.lit_codes[byte], encoding.lit_lengths[byte]);
      continue;
    }
    const DeflateTokenReference ref = token.as_reference();
    check_internal(ref.dist <= max_distance, "distance beyond the window");
    const std::uint8_t length_code = length_codes[ref.len];
    const int symbol = first_length_symbol + length_code;
    put_code(writer, encoding.lit_codes[symbol], encoding.lit_lengths[symbol]);
    writer.put_bits(ref.len - (length_base[length_code] - 3u), length_extra_bits[length_code]);
    const std::uint32_t dist = ref.dist;
    const std::uint8_t dist_code = distance_codes[dist <= 256 ? dist - 1 : 256 + ((dist - 1) >> 7)];
    put_code(writer, encoding.dist_codes[dist_code], encoding.dist_lengths[dist_code]);
    writer.put_bits(dist - distance_base[dist_code], distance_extra_bits[dist_code]);
  }
  put_code(writer, encoding.lit_codes[end_of_block], encoding.lit_lengths[end_of_block]);
}

void write_deflate_block(DeflateBitWriter& writer, const DeflateBlock& block) {
  writer.put_bits(block.last ? 1 : 0, 1);
  if (const auto* stored = std::get_if<StoredBlock>(&block.contents)) {
    writer.put_bits(0, 2);
    write_stored(writer, *stored);
  } else if (const auto* fixed = std::get_if<FixedBlock>(&block.contents)) {
    writer.put_bits(1, 2);
    write_tokens(writer, fixed->tokens, fixed_huffman_encoding());
  } else {
    const auto& dynamic = std::get<DynamicBlock>(block.contents);
    writer.put_bits(2, 2);
    write_dynamic_header(writer, dynamic.header);
    // The codes are rebuilt from the header's own runs, so the body uses exactly the codes the
    // written header describes.
    const auto lengths = expand_code_length_runs(dynamic.header);
    write_tokens(writer, dynamic.tokens, HuffmanEncoding::from_lengths(lengths.literal_length, lengths.distance));
  }
  // Only the final block is padded; a following block starts in the middle of the current byte.
  if (block.last) writer.pad_to_byte();
}

}  // namespace deflate_rebuild
