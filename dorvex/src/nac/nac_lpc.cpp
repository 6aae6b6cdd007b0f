#include "nac/nac_lpc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "nac/double_pair.h"
#include "nac/wide_sums.h"

namespace dorvex {
namespace {

constexpr std::size_t kBlockFrames = 4096;

double taper_gain(std::size_t i, std::size_t taper) {
  return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(taper));
}

// The gains of a whole block's taper, worked out once: every block but a file's last has 4096 frames.
const std::array<double, kBlockFrames / 4>& block_taper() {
  static const auto gains = [] {
    std::array<double, kBlockFrames / 4> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = taper_gain(i, table.size());
    return table;
  }();
  return gains;
}

// Raised-cosine taper over the first and last quarter; the middle half keeps its weight. `padding` zeros
// follow the samples, so the autocorrelation needs no shorter sums at the end.
void window_into(std::span<const std::int64_t> samples, std::size_t padding, std::vector<double>& y) {
  const std::size_t count = samples.size();
  y.resize(count + padding);
  std::copy(samples.begin(), samples.end(), y.begin());
  std::fill(y.begin() + static_cast<std::ptrdiff_t>(count), y.end(), 0.0);
  const std::size_t taper = count / 4;
  for (std::size_t i = 0; i < taper; ++i) {
    const double gain = count == kBlockFrames ? block_taper()[i] : taper_gain(i, taper);
    y[i] *= gain;
    y[count - 1 - i] *= gain;
  }
}

// r[first .. first + 2 * kPairs - 1] over one pass of the samples, a pair of lags per lane pair.
template <unsigned kPairs>
void add_lag_pairs(std::span<const double> y, std::size_t count, unsigned first, std::span<double> r) {
  std::array<DoublePair, kPairs> sums{};
  for (std::size_t i = 0; i < count; ++i) {
    const DoublePair left{y[i], y[i]};
    // unrolled, so the sums stay in registers
#pragma GCC unroll 9
    for (unsigned pair = 0; pair < kPairs; ++pair) sums[pair] += left * load_pair(&y[i + first + 2 * pair]);
  }
  for (unsigned pair = 0; pair < kPairs; ++pair) store_pair(&r[first + 2 * pair], sums[pair]);
}

// r[lag] = sum over i of y[i] * y[i + lag] for lags 0 to `highest_lag`, each sum taken in the order of i as
// one lane of a pair, so its rounding is that of a plain loop. The products with the zero padding leave a sum
// unchanged, so every lag runs to the end of the samples. Up to nine pairs of lags (all that the registers
// hold) share a pass: the 17 lags of effort 0 take one, the 33 of the others two.
std::vector<double> autocorrelation(std::span<const double> y, std::size_t count, unsigned highest_lag) {
  const unsigned lags = highest_lag + 1;
  if (lags <= kWideMostLags && wide_sums_available()) {
    std::vector<double> r(lags + 3, 0.0);  // room for the spare lanes of the last quad
    wide_autocorrelation(y.data(), count, lags, r.data());
    r.resize(lags);
    return r;
  }
  std::vector<double> r(lags + 1, 0.0);  // room for the spare lane of an odd count
  for (unsigned first = 0; first < lags;) {
    const unsigned pairs_left = (lags - first + 1) / 2;
    if (pairs_left >= 9) {
      add_lag_pairs<9>(y, count, first, r);
      first += 18;
    } else if (pairs_left == 8) {
      add_lag_pairs<8>(y, count, first, r);
      first += 16;
    } else {
      add_lag_pairs<1>(y, count, first, r);
      first += 2;
    }
  }
  r.resize(lags);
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

std::vector<std::vector<double>> lpc_coefficient_sets(std::span<const std::int64_t> samples, unsigned highest_order,
                                                      std::vector<double>& window) {
  std::vector<double>& y = window;
  window_into(samples, highest_order + 4, y);
  std::vector<double> r = autocorrelation(y, samples.size(), highest_order);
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
