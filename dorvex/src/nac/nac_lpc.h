// Linear-prediction analysis for the encoder: windowed autocorrelation, Levinson-Durbin recursion and
// quantisation of the coefficients. Double precision throughout; the results must come out bit-identical on
// every build, which is why dorvex is compiled without floating-point contraction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dorvex {

// Coefficient sets by order: sets[p - 1] holds a[1..p] (a[1] weights the most recent sample). The recursion may
// stop early, so there can be fewer sets than the highest order asked for; none when the block is silent.
// `window` is working space, reused between calls.
std::vector<std::vector<double>> lpc_coefficient_sets(std::span<const std::int64_t> samples, unsigned highest_order,
                                                      std::vector<double>& window);

struct QuantisedLpc {
  std::vector<std::int64_t> coefficients;  // each within `precision` bits, signed
  unsigned shift = 0;
};

// nullopt when the largest coefficient is not a positive finite number.
std::optional<QuantisedLpc> quantise_lpc(std::span<const double> coefficients, unsigned precision);

}  // namespace dorvex
