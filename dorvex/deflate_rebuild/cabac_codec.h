// The correction range coder: an adaptive binary range coder (11-bit probabilities adapted by a shift of 5,
// a 32-bit range renormalised a byte at a time, carries resolved through a cache byte) over the values of a
// CorrectionBuffer. The analysis encodes a whole buffer once; the rebuild decodes values lazily, one kind at
// a time, in the order the prediction asks for them. The coded bytes are a stored format. An encoder or
// decoder serves one stream on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "correction_buffer.h"
#include "correction_kind.h"

namespace deflate_rebuild {

using Probability = std::uint16_t;  // of a 0 bit, in units of 1/2048
inline constexpr Probability initial_probability = 1024;

// The probabilities of one kind's numbers: bit-length prefix and mantissa suffix, each 32 wide.
struct NumberModel {
  std::array<Probability, 32> prefix;
  std::array<Probability, 32> suffix;
  NumberModel() {
    prefix.fill(initial_probability);
    suffix.fill(initial_probability);
  }
};

struct KindModel {
  Probability decision = initial_probability;  // 0: a value follows, 1: a run of zeros follows
  NumberModel value;
  NumberModel run;
};

struct CorrectionModels {
  Probability flag = initial_probability;  // shared by the per-kind "used" flags
  std::array<KindModel, correction_kind_count> kinds;
};

class RangeEncoder {
 public:
  void encode_bit(Probability& probability, int bit);
  void encode_number(NumberModel& model, std::uint32_t number);
  // Flushes the low register; a second call does nothing.
  void finish();
  std::vector<std::uint8_t> take_output() { return std::move(output_); }

 private:
  void shift_low();

  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFF;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_ = 1;
  std::vector<std::uint8_t> output_;
  bool finished_ = false;
};

std::vector<std::uint8_t> encode_corrections(const CorrectionBuffer& buffer);

// Decoding never fails: bytes past the end read as 0, so damaged data only yields wrong values.
class RangeDecoder {
 public:
  // Takes the coded bytes and decodes the 17 kind flags.
  explicit RangeDecoder(std::vector<std::uint8_t> coded);

  // The kind's next correction value: 0 for an unused kind or inside a pending run of zeros, else the next
  // decoded item.
  std::uint32_t read_correction(CorrectionKind kind);

 private:
  int decode_bit(Probability& probability);
  std::uint32_t decode_number(NumberModel& model);
  std::uint32_t range_decode_value(std::size_t kind);
  std::uint8_t next_byte();

  std::vector<std::uint8_t> coded_;
  std::size_t next_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFF;
  CorrectionModels models_;
  std::array<bool, correction_kind_count> used_{};
  std::array<std::uint32_t, correction_kind_count> pending_zeros_{};
};

}  // namespace deflate_rebuild
