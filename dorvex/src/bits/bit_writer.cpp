#include "bits/bit_writer.h"

#include <utility>

namespace dorvex {

void BitWriter::put_low(std::uint64_t value, unsigned bits) {
  const std::uint64_t mask = bits == 0 ? 0 : (~std::uint64_t{0} >> (64 - bits));
  accumulator_ = (accumulator_ << bits) | (value & mask);
  pending_bits_ += bits;
  while (pending_bits_ >= 8) {
    pending_bits_ -= 8;
    bytes_.push_back(static_cast<std::uint8_t>(accumulator_ >> pending_bits_));
  }
}

void BitWriter::put(std::uint64_t value, unsigned bits) {
  if (bits > 32) {
    put_low(value >> 32, bits - 32);
    put_low(value, 32);
  } else {
    put_low(value, bits);
  }
}

void BitWriter::put_zeros(std::uint64_t count) {
  for (; count >= 32; count -= 32) put_low(0, 32);
  put_low(0, static_cast<unsigned>(count));
}

std::vector<std::uint8_t> BitWriter::finish() {
  if (pending_bits_ > 0) put_low(0, 8 - pending_bits_);
  accumulator_ = 0;
  return std::exchange(bytes_, {});
}

}  // namespace dorvex
