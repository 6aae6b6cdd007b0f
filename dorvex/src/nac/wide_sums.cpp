#include "nac/wide_sums.h"

#include <cstring>

#include "nac/nac_format.h"

namespace dorvex {
namespace {

using DoubleQuad = double __attribute__((vector_size(32)));

[[gnu::target("avx2")]] inline DoubleQuad load_quad(const double* at) {
  DoubleQuad quad;
  std::memcpy(&quad, at, sizeof quad);
  return quad;
}

[[gnu::target("avx2")]] inline void store_quad(double* at, DoubleQuad quad) { std::memcpy(at, &quad, sizeof quad); }

[[gnu::target("avx2")]] inline DoubleQuad broadcast(double value) { return DoubleQuad{value, value, value, value}; }

// Lags 0 to 4 * kQuads - 1 in one pass, a quad of lags per register.
template <unsigned kQuads>
[[gnu::target("avx2")]] void lag_quads(const double* y, std::size_t count, double* r) {
  DoubleQuad sums[kQuads] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const DoubleQuad left = broadcast(y[i]);
#pragma GCC unroll 9
    for (unsigned quad = 0; quad < kQuads; ++quad) sums[quad] += left * load_quad(y + i + 4 * quad);
  }
  for (unsigned quad = 0; quad < kQuads; ++quad) store_quad(r + 4 * quad, sums[quad]);
}

template <unsigned kOrder>
struct PredictionQuads {
  [[gnu::target("avx2")]] static void run(const double* samples, const double* coefficients, std::size_t count,
                                          double* sums) {
    std::size_t i = kOrder;
    for (; i + 8 <= count; i += 8) {
      DoubleQuad low{}, high{};
#pragma GCC unroll 32
      for (unsigned j = 0; j < kOrder; ++j) {
        const DoubleQuad coefficient = broadcast(coefficients[j]);
        const double* history = samples + i - 1 - j;
        low += coefficient * load_quad(history);
        high += coefficient * load_quad(history + 4);
      }
      store_quad(sums + i, low);
      store_quad(sums + i + 4, high);
    }
    for (; i < count; ++i) {
      double sum = 0.0;
      for (unsigned j = 0; j < kOrder; ++j) sum += coefficients[j] * samples[i - 1 - j];
      sums[i] = sum;
    }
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

void wide_prediction_sums(const double* samples, const double* coefficients, unsigned order, std::size_t count,
                          double* sums) {
  static constexpr auto kKernels = lpc_order_table<PredictionQuads>();
  kKernels[order](samples, coefficients, count, sums);
}

}  // namespace dorvex
