/*
 * Range-codes correction values. encode_corrections writes one used flag per kind, then for each
 * buffer entry a decision bit followed by a value or a zero-run length. RangeDecoder reads the
 * flags when it is built and later decodes one kind's items on demand. Decoding tracks encoding
 * only while both sides adapt the same probabilities in the same order.
 */
#include "cabac_codec.h"

#include <algorithm>
#include <bit>

#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

constexpr int probability_bits = 11;
constexpr int adapt_shift = 5;
constexpr std::uint32_t top = 1u << 24;
constexpr int longest_prefix = 64;

std::size_t table_index(int position) { return static_cast<std::size_t>(std::min(position, 31)); }

std::size_t kind_index(CorrectionKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  check_internal(i < correction_kind_count, "correction kind out of range");
  return i;
}

}  // namespace

void RangeEncoder::encode_bit(Probability& probability, int bit) {
  // The 0 bit takes the lower part of the range; with range 0xFFFFFFFF and probability 1024, bound
  // is 0x7FFFFC00.
  const std::uint32_t bound = (range_ >> probability_bits) * probability;
  if (bit == 0) {
    range_ = bound;
    // Moves the probability of 0 a 32nd of the way toward certain, so 1024 becomes 1056.
    probability += ((1u << probability_bits) - probability) >> adapt_shift;
  } else {
    low_ += bound;
    range_ -= bound;
    probability -= probability >> adapt_shift;
  }
  while (range_ < top) {
    range_ <<= 8;
    shift_low();
  }
}

void RangeEncoder::encode_number(NumberModel& model, std::uint32_t number) {
  // The bit length goes in unary on the prefix models, then the bits below the implicit leading 1.
  // For example, 5 is prefix 1,1,1,0 then suffix 0,1, and 0 is a single prefix 0.
  const int length = std::bit_width(number);
  for (int j = 0; j < length; ++j) encode_bit(model.prefix[table_index(j)], 1);
  encode_bit(model.prefix[table_index(length)], 0);
  for (int t = length - 2; t >= 0; --t) encode_bit(model.suffix[table_index(t)], (number >> t) & 1);
}

void RangeEncoder::shift_low() {
  // A top byte of 0xFF may still take a carry, so it is held back and counted.
  if (low_ >= 0xFF000000 && low_ < (std::uint64_t{1} << 32)) {
    ++pending_;
  } else {
    const auto carry = static_cast<std::uint8_t>(low_ >> 32);
    if (pending_ != 0) {
      output_.push_back(static_cast<std::uint8_t>(cache_ + carry));
      // With a carry, the held 0xFF bytes become 0x00 and the cache grows by one.
      for (std::uint64_t i = 1; i < pending_; ++i) output_.push_back(static_cast<std::uint8_t>(0xFF + carry));
    }
    cache_ = static_cast<std::uint8_t>(low_ >> 24);
    pending_ = 1;
  }
  low_ = (low_ << 8) & 0xFFFFFFFF;
}

void RangeEncoder::finish() {
  if (finished_) return;
  finished_ = true;
  // Five shifts move out the cache and all four bytes of low.
  for (int i = 0; i < 5; ++i) shift_low();
}

std::vector<std::uint8_t> encode_corrections(const CorrectionBuffer& buffer) {
  RangeEncoder encoder;
  CorrectionModels models;
  for (std::size_t k = 0; k < correction_kind_count; ++k) {
    encoder.encode_bit(models.flag, buffer.used(static_cast<CorrectionKind>(k)) ? 1 : 0);
  }
  for (const auto& entry : buffer.entries()) {
    KindModel& model = models.kinds[kind_index(entry.kind)];
    if (!entry.zero_run) {
      encoder.encode_bit(model.decision, 0);
      // Nonzero values are at least 1, so the value minus 1 is coded.
      encoder.encode_number(model.value, entry.amount - 1);
    } else if (buffer.used(entry.kind)) {
      // A kind without nonzero values decodes as zeros without reading, so its runs are not coded.
      encoder.encode_bit(model.decision, 1);
      encoder.encode_number(model.run, entry.amount - 1);
    }
  }
  encoder.finish();
  return encoder.take_output();
}

RangeDecoder::RangeDecoder(std::vector<std::uint8_t> coded) : coded_(std::move(coded)) {
  next_byte();  // the encoder's first byte is its initial cache, always 0 or a carry
  for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | next_byte();
  for (auto& used : used_) used = decode_bit(models_.flag) == 1;
}

std::uint8_t RangeDecoder::next_byte() { return next_ < coded_.size() ? coded_[next_++] : 0; }

int RangeDecoder::decode_bit(Probability& probability) {
  const std::uint32_t bound = (range_ >> probability_bits) * probability;
  int bit = 0;
  if (code_ < bound) {
    range_ = bound;
    probability += ((1u << probability_bits) - probability) >> adapt_shift;
  } else {
    code_ -= bound;
    range_ -= bound;
    probability -= probability >> adapt_shift;
    bit = 1;
  }
  while (range_ < top) {
    range_ <<= 8;
    code_ = (code_ << 8) | next_byte();
  }
  return bit;
}

std::uint32_t RangeDecoder::decode_number(NumberModel& model) {
  int length = 0;
  while (length < longest_prefix && decode_bit(model.prefix[table_index(length)]) == 1) ++length;
  if (length <= 1) return static_cast<std::uint32_t>(length);
  std::uint64_t number = 1;
  for (int t = length - 2; t >= 0; --t) number = (number << 1) | decode_bit(model.suffix[table_index(t)]);
  // Only numbers below 2^32 are coded; longer ones come from damaged data and only need to stay harmless.
  return static_cast<std::uint32_t>(number);
}

std::uint32_t RangeDecoder::range_decode_value(std::size_t kind) {
  KindModel& model = models_.kinds[kind];
  if (decode_bit(model.decision) == 0) return decode_number(model.value) + 1;
  // A run of n zeros was coded as n minus 1; this call returns the first zero and pending_zeros_
  // holds the rest.
  pending_zeros_[kind] = decode_number(model.run);
  return 0;
}

std::uint32_t RangeDecoder::read_correction(CorrectionKind kind) {
  const std::size_t k = kind_index(kind);
  // An unused kind returns 0 without reading, matching the encoder, which codes no runs for it.
  if (!used_[k]) return 0;
  if (pending_zeros_[k] != 0) {
    --pending_zeros_[k];
    return 0;
  }
  return range_decode_value(k);
}

}  // namespace deflate_rebuild
