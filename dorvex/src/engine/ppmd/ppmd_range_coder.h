// The carry-less range coder of PPMd variant I: 32-bit low and range, bytes leave from the top, and the
// range is cut back whenever it gets too small to straddle a byte boundary, so no carry ever propagates.
#pragma once

#include <cstdint>

#include "engine/ppmd/ppmd_stream.h"

namespace dorvex::ppmd {

inline constexpr std::uint32_t kRangeTop = 1u << 24;
inline constexpr std::uint32_t kRangeBottom = 1u << 15;

class RangeEncoder {
 public:
  explicit RangeEncoder(PpmdOutput& output) : output_(output) {}

  void encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    range_ /= total;
    low_ += start * range_;
    range_ *= size;
    normalize();
  }
  void encode_binary(std::uint32_t start, std::uint32_t size, unsigned total_bits) {
    range_ >>= total_bits;
    low_ += start * range_;
    range_ *= size;
    normalize();
  }
  void flush() {
    for (int i = 0; i < 4; ++i, low_ <<= 8) output_.write_byte(static_cast<std::uint8_t>(low_ >> 24));
  }

 private:
  void normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kRangeTop) {
        if (range_ >= kRangeBottom) return;
        range_ = (0 - low_) & (kRangeBottom - 1);
      }
      output_.write_byte(static_cast<std::uint8_t>(low_ >> 24));
      range_ <<= 8;
      low_ <<= 8;
    }
  }

  PpmdOutput& output_;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFF;
};

// Keeps code relative to low, so the end of a well-formed stream leaves code at 0.
class RangeDecoder {
 public:
  explicit RangeDecoder(PpmdInput& input) : input_(input) {}

  // Reads the first four bytes; false when they cannot start a stream.
  bool start() {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | input_.read_byte();
    return code_ != 0xFFFFFFFF;
  }
  // Cuts the range into total equal parts; decode() then takes parts of that size.
  void split(std::uint32_t total) { range_ /= total; }
  // Whether the code lies within the first `parts` parts of the last split, without dividing.
  bool within(std::uint32_t parts) const { return code_ < range_ * parts; }
  // The part of the last split that holds the code, or total and above when damaged.
  std::uint32_t part(std::uint32_t total) const { return range_ == 0 ? total : code_ / range_; }
  std::uint32_t threshold(std::uint32_t total) {
    split(total);
    return part(total);
  }
  // Decodes one binary decision whose first outcome has size0 of 1 << total_bits; true for that outcome.
  // Compares against the scaled size instead of dividing the code, with the same result.
  bool decode_binary(std::uint32_t size0, unsigned total_bits) {
    range_ >>= total_bits;
    const std::uint32_t bound = range_ * size0;
    if (code_ < bound) {
      range_ = bound;
      normalize();
      return true;
    }
    low_ += bound;
    code_ -= bound;
    range_ *= (1u << total_bits) - size0;
    normalize();
    return false;
  }
  // Consumes the part [start, start + size) of the range divided by the last threshold call.
  void decode(std::uint32_t start, std::uint32_t size) {
    start *= range_;
    low_ += start;
    code_ -= start;
    range_ *= size;
    normalize();
  }
  bool at_stream_end() const { return code_ == 0; }

 private:
  void normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kRangeTop) {
        if (range_ >= kRangeBottom) return;
        range_ = (0 - low_) & (kRangeBottom - 1);
      }
      code_ = (code_ << 8) | input_.read_byte();
      range_ <<= 8;
      low_ <<= 8;
    }
  }

  PpmdInput& input_;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFF;
  std::uint32_t code_ = 0;
};

}  // namespace dorvex::ppmd
