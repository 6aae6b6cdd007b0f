/*
 * Decodes unsigned, signed, unary and Rice fields from a borrowed span, most significant bit
 * first. Each decoder first tries a fast path that loads eight bytes from the byte holding the
 * position through word_at. Near the end of the span it falls back to walking one byte at a time.
 */
#include "bits/bit_reader.h"

#include <algorithm>
#include <bit>

namespace dorvex {

std::uint64_t BitReader::read(unsigned bits) {
  if (bits == 0) return 0;
  // Checked before the position moves, so a read that is too long leaves the position where it
  // was.
  if (bits > 64 || bits > bits_left()) throw BitReaderTruncated();
  const std::size_t at = position_ >> 3;
  const auto offset = static_cast<unsigned>(position_ & 7);
  // Fast path, taken when the field fits in the 64-bit window and eight bytes exist from `at`. For
  // example, offset 3 and bits 10: shifting left by 3 drops the bits already read, and shifting
  // right by 54 keeps the top 10.
  if (offset + bits <= 64 && at + 8 <= bytes_.size()) {
    position_ += bits;
    return (word_at(at) << offset) >> (64 - bits);
  }
  // From each byte it takes the unread bits, up to what is still wanted, and appends them below
  // the value built so far.
  std::uint64_t value = 0;
  while (bits > 0) {
    const unsigned in_byte = 8 - static_cast<unsigned>(position_ & 7);
    const unsigned take = std::min(in_byte, bits);
    const unsigned byte = bytes_[position_ >> 3];
    const unsigned field = (byte >> (in_byte - take)) & ((1u << take) - 1);
    value = (value << take) | field;
    position_ += take;
    bits -= take;
  }
  return value;
}

std::int64_t BitReader::read_signed(unsigned bits) {
  const std::uint64_t raw = read(bits);
  // A 0-bit field has no sign bit, and a 64-bit field already is two's complement.
  if (bits == 0 || bits >= 64) return static_cast<std::int64_t>(raw);
  const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
  // Flipping the sign bit and then subtracting it sign-extends. For 4 bits, raw 14 becomes 6 - 8 =
  // -2, and raw 6 becomes 14 - 8 = 6.
  return static_cast<std::int64_t>((raw ^ sign) - sign);
}

std::optional<std::uint64_t> BitReader::read_unary(std::uint64_t max_zeros) {
  const std::size_t at = position_ >> 3;
  // A window of all zeros falls through to the byte loop.
  if (at + 8 <= bytes_.size()) {
    // bits shifted in below the window are zeros, so a one bit found is one of the block's
    const std::uint64_t window = word_at(at) << (position_ & 7);
    if (window != 0) {
      const auto zeros = static_cast<std::uint64_t>(std::countl_zero(window));
      if (zeros > max_zeros) return std::nullopt;
      position_ += zeros + 1;
      return zeros;
    }
  }
  std::uint64_t zeros = 0;
  while (position_ < bytes_.size() * 8) {
    const unsigned offset = static_cast<unsigned>(position_ & 7);
    // The unread bits of the byte are moved to its top, so their leading zeros continue the run.
    const unsigned rest = static_cast<std::uint8_t>(bytes_[position_ >> 3] << offset);
    if (rest != 0) {
      const unsigned run = static_cast<unsigned>(std::countl_zero(static_cast<std::uint8_t>(rest)));
      zeros += run;
      if (zeros > max_zeros) return std::nullopt;
      position_ += run + 1;
      return zeros;
    }
    // A byte with no one bit adds all of its unread bits to the run, and max_zeros is checked
    // after each such byte.
    zeros += 8 - offset;
    position_ += 8 - offset;
    if (zeros > max_zeros) return std::nullopt;
  }
  // The span ended before any one bit.
  throw BitReaderTruncated();
}

}  // namespace dorvex
