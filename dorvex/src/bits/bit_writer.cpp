/*
 * Zero runs and flushing for BitWriter, built on put_low's appends of at most 32 bits.
 */
#include "bits/bit_writer.h"

#include <utility>

namespace dorvex {

void BitWriter::put_zeros(std::uint64_t count) {
  // put_low takes at most 32 bits, so long runs go in 32-bit pieces.
  for (; count >= 32; count -= 32) put_low(0, 32);
  put_low(0, static_cast<unsigned>(count));
}

std::vector<std::uint8_t> BitWriter::finish() {
  while (pending_bits_ >= 8) {
    pending_bits_ -= 8;
    bytes_.push_back(static_cast<std::uint8_t>(accumulator_ >> pending_bits_));
  }
  // The leftover bits go to the top of the last byte.
  if (pending_bits_ > 0) bytes_.push_back(static_cast<std::uint8_t>(accumulator_ << (8 - pending_bits_)));
  accumulator_ = 0;
  pending_bits_ = 0;
  return std::exchange(bytes_, {});
}

}  // namespace dorvex
