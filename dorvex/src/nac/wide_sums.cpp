#include "nac/wide_sums.h"

#include <cstring>

#include "nac/double_pair.h"
#include "nac/nac_format.h"

namespace dorvex {
namespace {

using DoubleQuad = double __attribute__((vector_size(32)));

// Lane helpers that take and give vectors by reference (by value they would depend on the instructions the
// caller is built for); inlined into the callers, which decide the instructions. `Lanes` is DoublePair or
// DoubleQuad.
template <typename Lanes>
[[gnu::always_inline]] inline void add_product(Lanes& sum, double value, const double* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  Lanes factor;
  for (std::size_t lane = 0; lane < sizeof(Lanes) / sizeof(double); ++lane) factor[lane] = value;
  sum += factor * lanes;
}

template <typename Lanes>
[[gnu::always_inline]] inline void store_lanes(double* at, const Lanes& lanes) {
  std::memcpy(at, &lanes, sizeof lanes);
}

// Lags 0 to 4 * kQuads - 1 in one pass, a quad of lags per register.
template <unsigned kQuads>
[[gnu::target("avx2")]] void lag_quads(const double* y, std::size_t count, double* r) {
  DoubleQuad sums[kQuads] = {};
  for (std::size_t i = 0; i < count; ++i) {
#pragma GCC unroll 9
    for (unsigned quad = 0; quad < kQuads; ++quad) add_product(sums[quad], y[i], y + i + 4 * quad);
  }
  for (unsigned quad = 0; quad < kQuads; ++quad) store_lanes(r + 4 * quad, sums[quad]);
}

// Two vectors of consecutive outputs per step.
template <typename Lanes, unsigned kOrder>
[[gnu::always_inline]] inline void prediction_lanes(const double* samples, const double* coefficients,
                                                    std::size_t count, double* sums) {
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
  std::size_t i = kOrder;
  for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
    Lanes low{}, high{};
#pragma GCC unroll 32
    for (unsigned j = 0; j < kOrder; ++j) {
      const double* history = samples + i - 1 - j;
      add_product(low, coefficients[j], history);
      add_product(high, coefficients[j], history + kLanes);
    }
    store_lanes(sums + i, low);
    store_lanes(sums + i + kLanes, high);
  }
  for (; i < count; ++i) {
    double sum = 0.0;
    for (unsigned j = 0; j < kOrder; ++j) sum += coefficients[j] * samples[i - 1 - j];
    sums[i] = sum;
  }
}

// The same loop built twice: in pairs of SSE lanes, and in AVX2 registers.
template <unsigned kOrder>
struct PredictionSums {
  static void run(const double* samples, const double* coefficients, std::size_t count, double* sums) {
    prediction_lanes<DoublePair, kOrder>(samples, coefficients, count, sums);
  }
};

template <unsigned kOrder>
struct WidePredictionSums {
  [[gnu::target("avx2")]] static void run(const double* samples, const double* coefficients, std::size_t count,
                                          double* sums) {
    prediction_lanes<DoubleQuad, kOrder>(samples, coefficients, count, sums);
  }
};

}  // namespace

bool wide_sums_available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

void wide_autocorrelation(const double* y, std::size_t count, unsigned lags, double* r) {
  using Pass = void (*)(const double*, std::size_t, double*);
  static constexpr Pass kPasses[] = {lag_quads<1>, lag_quads<2>, lag_quads<3>, lag_quads<4>, lag_quads<5>,
                                     lag_quads<6>, lag_quads<7>, lag_quads<8>, lag_quads<9>};
  kPasses[(lags + 3) / 4 - 1](y, count, r);
}

void prediction_sums(const double* samples, const double* coefficients, unsigned order, std::size_t count,
                     double* sums) {
  static constexpr auto kKernels = lpc_order_table<PredictionSums>();
  static constexpr auto kWideKernels = lpc_order_table<WidePredictionSums>();
  (wide_sums_available() ? kWideKernels : kKernels)[order](samples, coefficients, count, sums);
}

}  // namespace dorvex
