// Builds an audio block's bit stream: most significant bit first, completed bytes appended to a buffer.
// Not thread-safe; one writer per block being encoded.
#pragma once

#include <cstdint>
#include <vector>

namespace dorvex {

class BitWriter {
 public:
  BitWriter() { bytes_.reserve(8192); }

  // Appends the low `bits` (0 to 64) bits of `value`.
  void put(std::uint64_t value, unsigned bits) {
    if (bits > 32) {
      put_low(value >> 32 & low_mask(bits - 32), bits - 32);
      bits = 32;
    }
    put_low(value & low_mask(bits), bits);
  }
  void put_zeros(std::uint64_t count);
  // A Rice code: `code >> parameter` (0 to 31) zero bits, a one bit, then the low `parameter` bits of `code`.
  void put_rice(std::uint64_t code, unsigned parameter) {
    const std::uint64_t quotient = code >> parameter;
    if (quotient + 1 + parameter <= 32) {
      // the zeros are the leading bits of one field
      put_low((std::uint64_t{1} << parameter) | (code & low_mask(parameter)),
              static_cast<unsigned>(quotient) + 1 + parameter);
      return;
    }
    put_zeros(quotient);
    put_low(1, 1);
    put_low(code & low_mask(parameter), parameter);
  }
  // Pads the last byte with zero bits and hands over the bytes; the writer is empty afterwards.
  std::vector<std::uint8_t> finish();

 private:
  static std::uint64_t low_mask(unsigned bits) { return bits == 0 ? 0 : ~std::uint64_t{0} >> (64 - bits); }

  // `value` holds no bits above the low `bits` (0 to 32). Whole 32-bit words go to the buffer at once.
  void put_low(std::uint64_t value, unsigned bits) {
    accumulator_ = (accumulator_ << bits) | value;
    pending_bits_ += bits;
    if (pending_bits_ >= 32) {
      pending_bits_ -= 32;
      const auto word = static_cast<std::uint32_t>(accumulator_ >> pending_bits_);
      bytes_.insert(bytes_.end(), {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                   static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
    }
  }

  std::vector<std::uint8_t> bytes_;
  std::uint64_t accumulator_ = 0;  // the low `pending_bits_` bits are not yet in the buffer
  unsigned pending_bits_ = 0;      // below 32 between calls
};

}  // namespace dorvex
