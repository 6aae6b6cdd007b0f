// Reads the fields of an audio block: most significant bit first within each byte, bytes in order.
// Works on a borrowed byte span (never copied) that must outlive the reader. Every read is bounds-checked:
// a request beyond the last bit throws BitReaderTruncated and leaves the position where it was.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>

namespace dorvex {

class BitReaderTruncated : public std::runtime_error {
 public:
  BitReaderTruncated() : std::runtime_error("audio block is truncated") {}
};

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // An unsigned field of 0 to 64 bits; a 0-bit field is 0 whatever remains.
  std::uint64_t read(unsigned bits);
  // A two's-complement field of 0 to 64 bits, sign-extended from its top bit.
  std::int64_t read_signed(unsigned bits);
  // Counts zero bits up to and including the next one bit and returns the count of zeros; nullopt (position
  // unspecified) once more than `max_zeros` zeros have been seen.
  std::optional<std::uint64_t> read_unary(std::uint64_t max_zeros);
  // A Rice code: the zeros of read_unary (nullopt past `max_zeros`), then `parameter` (0 to 31) bits; the value
  // is the count of zeros shifted left by the parameter, with those bits below.
  std::optional<std::uint64_t> read_rice(unsigned parameter, std::uint64_t max_zeros) {
    const std::size_t at = position_ >> 3;
    if (at + 8 <= bytes_.size()) {
      const auto offset = static_cast<unsigned>(position_ & 7);
      const std::uint64_t window = word_at(at) << offset;
      if (window != 0) {
        const auto zeros = static_cast<unsigned>(std::countl_zero(window));
        // the whole code lies within the eight bytes, so nothing can run past the end
        if (zeros + 1 + parameter <= 64 - offset && zeros <= max_zeros) {
          position_ += zeros + 1 + parameter;
          const std::uint64_t low = parameter == 0 ? 0 : (window << (zeros + 1)) >> (64 - parameter);
          return (std::uint64_t{zeros} << parameter) | low;
        }
      }
    }
    const auto zeros = read_unary(max_zeros);
    if (!zeros) return std::nullopt;
    return (*zeros << parameter) | read(parameter);
  }

  std::uint64_t bits_left() const { return bytes_.size() * 8 - position_; }

 private:
  // Eight bytes from `at` on, the first one most significant.
  std::uint64_t word_at(std::size_t at) const {
    std::uint64_t word;
    std::memcpy(&word, bytes_.data() + at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

}  // namespace dorvex
