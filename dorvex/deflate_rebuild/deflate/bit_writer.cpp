/*
 * Packs bits into a 64-bit buffer and moves them to the output as whole bytes.
 */
#include "deflate/bit_writer.h"

#include "vellomar_error.h"

namespace deflate_rebuild {

void DeflateBitWriter::put_bits(std::uint32_t bits, int n) {
  // With at most 32 bits held before a step, 32 more always fit the 64-bit buffer.
  check_internal(n >= 0 && n <= 32, "bit group wider than 32 bits");
  const std::uint64_t mask = (std::uint64_t{1} << n) - 1;
  bit_buf_ |= (bits & mask) << bit_count_;
  bit_count_ += n;
  // Emptying 4 bytes whenever more than 32 bits are held keeps the buffer at 32 bits or fewer
  // between calls.
  if (bit_count_ > 32) {
    for (int i = 0; i < 4; ++i) output_.push_back(static_cast<std::uint8_t>(bit_buf_ >> (8 * i)));
    bit_buf_ >>= 32;
    bit_count_ -= 32;
  }
}

void DeflateBitWriter::pad_to_byte() {
  // After the padding and flush, no bits are pending, so put_aligned_bytes may follow.
  if (bit_count_ % 8 != 0) put_bits(0, static_cast<int>(8 - bit_count_ % 8));
  flush();
}

void DeflateBitWriter::put_aligned_bytes(std::span<const std::uint8_t> bytes) {
  check_internal(bit_count_ == 0, "bytes written off a byte boundary");
  output_.insert(output_.end(), bytes.begin(), bytes.end());
}

void DeflateBitWriter::flush() {
  while (bit_count_ >= 8) {
    output_.push_back(static_cast<std::uint8_t>(bit_buf_));
    bit_buf_ >>= 8;
    bit_count_ -= 8;
  }
}

}  // namespace deflate_rebuild
