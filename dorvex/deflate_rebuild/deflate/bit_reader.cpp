/*
 * Refills, bit reads, byte alignment and direct byte takes over the borrowed input; running out of
 * input throws ShortRead.
 */
#include "deflate/bit_reader.h"

#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

[[noreturn]] void throw_short_read(const SourcePlace& place = SourcePlace::current()) {
  throw vellomar_error(ExitCode::ShortRead, "failed to fill whole buffer", place);
}

}  // namespace

void DeflateBitReader::load_byte() {
  bit_buf_ |= std::uint64_t{input_[loaded_++]} << bit_count_;
  bit_count_ += 8;
}

void DeflateBitReader::fast_refill() {
  // At least 9 bytes remain past this check, and the loop loads at most 8, so it needs no bounds
  // test. For example, 3 buffered bits load 7 bytes, giving 59 bits.
  if (input_.size() - loaded_ <= 8) return;
  while (bit_count_ <= 56) load_byte();
}

std::uint32_t DeflateBitReader::read_bits(int n) {
  while (bit_count_ < static_cast<std::uint32_t>(n)) {
    if (loaded_ >= input_.size()) throw_short_read();
    load_byte();
  }
  const auto value = static_cast<std::uint32_t>(bit_buf_ & ((std::uint64_t{1} << n) - 1));
  consume(n);
  return value;
}

bool DeflateBitReader::drop_to_byte_boundary() {
  const int partial = static_cast<int>(bit_count_ % 8);
  // For example, 13 buffered bits drop their low 5, leaving whole bytes.
  const bool nonzero = (bit_buf_ & ((std::uint64_t{1} << partial) - 1)) != 0;
  consume(partial);
  return nonzero;
}

std::span<const std::uint8_t> DeflateBitReader::take_bytes(std::size_t count) {
  // Whole unread bytes go back to the input, so 24 buffered bits move loaded_ back by 3. On a
  // short input the reader is left at the end before the throw.
  loaded_ -= bit_count_ / 8;
  bit_buf_ = 0;
  bit_count_ = 0;
  if (input_.size() - loaded_ < count) {
    loaded_ = input_.size();
    throw_short_read();
  }
  const auto bytes = input_.subspan(loaded_, count);
  loaded_ += count;
  return bytes;
}

}  // namespace deflate_rebuild
