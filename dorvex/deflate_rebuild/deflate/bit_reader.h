// Reads a Deflate stream's bits, least significant bit of each byte first, from a 64-bit accumulator.
//
// `loaded` counts the input bytes moved into the accumulator; `bit_count` of their bits are not taken yet,
// so the exact stream position is 8 * loaded - bit_count. Reading past the input throws ShortRead
// "failed to fill whole buffer". Does not own the input, which must outlive the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace deflate_rebuild {

class DeflateBitReader {
 public:
  explicit DeflateBitReader(std::span<const std::uint8_t> input) : input_(input) {}

  // Tops the accumulator up to more than 56 bits while more than 8 input bytes are left.
  void fast_refill();
  // The next n bits (n at most 16), first bit lowest.
  std::uint32_t read_bits(int n);
  std::uint32_t next_bit() { return read_bits(1); }

  // For table decoding: the accumulator and dropping bits already looked at.
  std::uint32_t buffered_bits() const { return bit_count_; }
  std::uint64_t peek() const { return bit_buf_; }
  void consume(int n) {
    bit_buf_ >>= n;
    bit_count_ -= n;
  }

  // Drops the rest of a partly used byte and answers whether any dropped bit was 1.
  bool drop_to_byte_boundary();
  // At a byte boundary: gives whole buffered bytes back to the input and takes `count` bytes directly.
  std::span<const std::uint8_t> take_bytes(std::size_t count);

  std::uint64_t bit_position() const { return 8 * std::uint64_t{loaded_} - bit_count_; }

 private:
  void load_byte();

  std::span<const std::uint8_t> input_;
  std::size_t loaded_ = 0;
  std::uint64_t bit_buf_ = 0;
  std::uint32_t bit_count_ = 0;
};

}  // namespace deflate_rebuild
