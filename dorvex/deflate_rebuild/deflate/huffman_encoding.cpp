/*
 * Assigns the canonical Huffman codes of RFC 1951 from code lengths and bit-reverses each one so
 * it is emitted in Deflate's bit order. HuffmanEncoding copies one block's literal/length and
 * distance codes and lengths into fixed-size arrays that write_tokens indexes directly.
 */
#include "deflate/huffman_encoding.h"

#include <algorithm>

#include "deflate/deflate_constants.h"

namespace deflate_rebuild {
namespace {

constexpr int longest_encodable = 31;

// Example: code 0b110 over 3 bits becomes 0b011.
std::uint32_t reverse_bits(std::uint32_t code, int length) {
  std::uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
  return reversed;
}

template <std::size_t N>
void fill_codes(std::span<const std::uint8_t> lengths, std::array<std::uint16_t, N>& codes,
                std::array<std::uint8_t, N>& code_lengths) {
  // Codes come from the whole list: cut symbols still shift the codes of longer lengths.
  const auto table = huffman_encode_table(lengths);
  const std::size_t kept = std::min(lengths.size(), N);
  std::copy_n(table.begin(), kept, codes.begin());
  std::copy_n(lengths.begin(), kept, code_lengths.begin());
}

}  // namespace

std::vector<std::uint16_t> huffman_encode_table(std::span<const std::uint8_t> lengths) {
  std::array<std::uint32_t, longest_encodable + 2> count{};
  // Lengths above 31 are counted in a slot that no next_code reads. count[0] is cleared so that
  // unused symbols take no code space.
  for (const auto length : lengths) ++count[std::min<int>(length, longest_encodable + 1)];
  count[0] = 0;
  std::array<std::uint32_t, longest_encodable + 2> next_code{};
  std::uint32_t code = 0;
  // Example: lengths {2, 1, 3, 3} give first codes 0, 2 and 6 for lengths 1, 2 and 3, so the
  // symbols get 10, 0, 110 and 111 before reversal.
  for (int length = 1; length <= longest_encodable; ++length) {
    code = (code + count[length - 1]) << 1;
    next_code[length] = code;
  }
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const int length = lengths[symbol];
    if (length == 0 || length > longest_encodable) continue;
    codes[symbol] = static_cast<std::uint16_t>(reverse_bits(next_code[length]++, length));
  }
  return codes;
}

HuffmanEncoding HuffmanEncoding::from_lengths(std::span<const std::uint8_t> literal_length,
                                              std::span<const std::uint8_t> distance) {
  HuffmanEncoding encoding;
  fill_codes(literal_length, encoding.lit_codes, encoding.lit_lengths);
  fill_codes(distance, encoding.dist_codes, encoding.dist_lengths);
  return encoding;
}

HuffmanEncoding fixed_huffman_encoding() {
  constexpr FixedCodeLengths fixed = fixed_code_lengths();
  return HuffmanEncoding::from_lengths(fixed.literal_length, fixed.distance);
}

}  // namespace deflate_rebuild
