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
  void put(std::uint64_t value, unsigned bits);
  void put_zeros(std::uint64_t count);
  // Pads the last byte with zero bits and hands over the bytes; the writer is empty afterwards.
  std::vector<std::uint8_t> finish();

 private:
  void put_low(std::uint64_t value, unsigned bits);

  std::vector<std::uint8_t> bytes_;
  std::uint64_t accumulator_ = 0;
  unsigned pending_bits_ = 0;  // below 8 between calls
};

}  // namespace dorvex
