// Collects Deflate bits, first bit lowest, and moves them to a byte vector 32 bits at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace deflate_rebuild {

class DeflateBitWriter {
 public:
  // Appends the low n bits of `bits` (n at most 32).
  void put_bits(std::uint32_t bits, int n);
  // Zero bits up to a byte boundary, then flush: the output then holds everything written.
  void pad_to_byte();
  // At a byte boundary (after pad_to_byte), appends bytes as they are.
  void put_aligned_bytes(std::span<const std::uint8_t> bytes);
  // Moves every whole byte to the output; fewer than 8 bits stay behind.
  void flush();

  const std::vector<std::uint8_t>& output() const { return output_; }
  std::vector<std::uint8_t> take_output() { return std::move(output_); }
  // Drops the whole bytes handed on already; the bits after them stay.
  void clear_output() { output_.clear(); }
  std::uint32_t pending_bits() const { return bit_count_; }

 private:
  std::uint64_t bit_buf_ = 0;
  std::uint32_t bit_count_ = 0;
  std::vector<std::uint8_t> output_;
};

}  // namespace deflate_rebuild
