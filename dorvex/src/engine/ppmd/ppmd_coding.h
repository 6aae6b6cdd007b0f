// Pieces shared by the PPMd model, encoder and decoder: scales, binary-context probability steps and
// symbol exclusion.
#pragma once

#include <cstdint>
#include <cstring>

namespace dorvex::ppmd {

// Beyond every byte value: escapes down through the order-0 context, which the decoder reads as the end.
inline constexpr int kEndSymbol = -1;

inline constexpr unsigned kMaxFreq = 124;
inline constexpr unsigned kPeriodBits = 7;
inline constexpr unsigned kBinTotalBits = 14;  // binary contexts code against 1 << 14
inline constexpr std::uint16_t kBinScale = 1 << kBinTotalBits;

// Binary probabilities move by 1/128 of the distance to their bound after every coded symbol.
inline std::uint16_t binary_probability_after_escape(std::uint16_t p) {
  return static_cast<std::uint16_t>(p - ((p + (1 << (kPeriodBits - 2))) >> kPeriodBits));
}
inline std::uint16_t binary_probability_after_hit(std::uint16_t p) {
  return static_cast<std::uint16_t>(binary_probability_after_escape(p) + (1 << 7));
}

// The symbols excluded while escaping to shorter contexts during one coded symbol. Each symbol that
// escapes starts a new round; a symbol is excluded when its stamp equals the round, so rounds cost no
// clearing except when the round counter wraps.
class SymbolMask {
 public:
  void start_round() {
    if (++round_ == 0) {
      std::memset(stamps_, 0, sizeof(stamps_));
      round_ = 1;
    }
  }
  void exclude(std::uint8_t symbol) { stamps_[symbol] = round_; }
  bool is_open(std::uint8_t symbol) const { return stamps_[symbol] != round_; }
  // freq when the symbol is still open, else 0.
  std::uint32_t open_freq(std::uint8_t symbol, std::uint8_t freq) const {
    return freq & (0u - static_cast<std::uint32_t>(is_open(symbol)));
  }

 private:
  std::uint8_t stamps_[256] = {};
  std::uint8_t round_ = 0;
};

}  // namespace dorvex::ppmd
