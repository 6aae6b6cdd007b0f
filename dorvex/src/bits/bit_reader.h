// Reads the fields of an audio block: most significant bit first within each byte, bytes in order.
// Works on a borrowed byte span (never copied) that must outlive the reader. Every read is bounds-checked:
// a request beyond the last bit throws BitReaderTruncated and leaves the position where it was.
#pragma once

#include <cstdint>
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

  std::uint64_t bits_left() const { return bytes_.size() * 8 - position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

}  // namespace dorvex
