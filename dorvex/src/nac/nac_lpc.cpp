#include "nac/nac_lpc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace dorvex {
namespace {

// Raised-cosine taper over the first and last quarter; the middle half keeps its weight.
std::vector<double> windowed(std::span<const std::int64_t> samples) {
  std::vector<double> y(samples.begin(), samples.end());
  const std::size_t count = y.size();
  const std::size_t taper = count / 4;
  for (std::size_t i = 0; i < taper; ++i) {
    const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(taper));
    y[i] *= gain;
    y[count - 1 - i] *= gain;
  }
  return y;
}

std::vector<double> autocorrelation(std::span<const double> y, unsigned highest_lag) {
  std::vector<double> r(highest_lag + 1, 0.0);
  for (unsigned lag = 0; lag <= highest_lag && lag < y.size(); ++lag) {
    double sum = 0.0;
    for (std::size_t i = 0; i + lag < y.size(); ++i) sum += y[i] * y[i + lag];
    r[lag] = sum;
  }
  return r;
}

std::int64_t round_saturated(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::round(value));
}

}  // namespace

std::vector<std::vector<double>> lpc_coefficient_sets(std::span<const std::int64_t> samples, unsigned highest_order) {
  std::vector<double> r = autocorrelation(windowed(samples), highest_order);
  std::vector<std::vector<double>> sets;
  if (!(r[0] > 0.0)) return sets;
  // a touch of white noise keeps the recursion away from singular systems
  r[0] *= 1.000000001;
  double error = r[0];
  std::vector<double> a(highest_order + 1, 0.0);
  std::vector<double> next(highest_order + 1, 0.0);
  for (unsigned i = 1; i <= highest_order; ++i) {
    double sum = 0.0;
    for (unsigned j = 1; j < i; ++j) sum += a[j] * r[i - j];
    const double reflection = (r[i] - sum) / error;
    next[i] = reflection;
    for (unsigned j = 1; j < i; ++j) next[j] = a[j] - reflection * a[i - j];
    std::copy(next.begin() + 1, next.begin() + i + 1, a.begin() + 1);
    sets.emplace_back(a.begin() + 1, a.begin() + i + 1);
    error *= 1.0 - reflection * reflection;
    if (error <= r[0] * 1e-12) break;
  }
  return sets;
}

std::optional<QuantisedLpc> quantise_lpc(std::span<const double> coefficients, unsigned precision) {
  double largest = 0.0;
  for (const double c : coefficients) {
    if (std::isnan(c)) return std::nullopt;
    largest = std::max(largest, std::fabs(c));
  }
  if (!(largest > 0.0) || !std::isfinite(largest)) return std::nullopt;
  const int magnitude = static_cast<int>(std::floor(std::log2(largest)));
  const int shift = std::clamp(static_cast<int>(precision) - 2 - magnitude, 0, 20);
  const std::int64_t high = (std::int64_t{1} << (precision - 1)) - 1;
  const std::int64_t low = -(std::int64_t{1} << (precision - 1));
  QuantisedLpc result;
  result.shift = static_cast<unsigned>(shift);
  // the rounding error of each coefficient is carried into the next one
  double carried = 0.0;
  for (const double c : coefficients) {
    const double scaled = c * std::ldexp(1.0, shift) + carried;
    const std::int64_t q = std::clamp(round_saturated(scaled), low, high);
    result.coefficients.push_back(q);
    carried = scaled - static_cast<double>(q);
  }
  return result;
}

}  // namespace dorvex
