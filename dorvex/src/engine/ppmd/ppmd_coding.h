// Pieces shared by the PPMd encoder and decoder: binary-context probability steps and symbol exclusion.
#pragma once

#include <cstdint>
#include <cstring>

namespace dorvex::ppmd {

constexpr std::uint16_t kBinScale = 1 << 14;
constexpr unsigned kBinMeanRound = 1 << (7 - 2);

// Binary probabilities move by 1/128 of the distance to their bound after every coded symbol.
inline std::uint16_t binary_probability_after_hit(std::uint16_t p) {
  return static_cast<std::uint16_t>(p + (1 << 7) - ((p + kBinMeanRound) >> 7));
}
inline std::uint16_t binary_probability_after_escape(std::uint16_t p) {
  return static_cast<std::uint16_t>(p - ((p + kBinMeanRound) >> 7));
}

// The symbols already excluded while escaping to shorter contexts: 0xFF for a symbol still open, 0 for an
// excluded one, so that "freq & open[symbol]" drops excluded frequencies without a branch.
struct SymbolMask {
  std::uint8_t open[256];

  void open_all() { std::memset(open, 0xFF, sizeof(open)); }
};

}  // namespace dorvex::ppmd
