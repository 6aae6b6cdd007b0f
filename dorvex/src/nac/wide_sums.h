// The encoder's two hot floating-point sums four lanes at a time: the autocorrelation for processors with AVX2
// (checked once at run time), the prediction sums with AVX2 where there is and in pairs of SSE lanes where
// there is not. Every lane adds its products in the order a plain loop does, so the sums are the same bits
// either way.
#pragma once

#include <cstddef>

namespace dorvex {

bool wide_sums_available();

// The most lags one pass of wide_autocorrelation takes.
inline constexpr unsigned kWideMostLags = 36;

// r[lag] = sum over i of y[i] * y[i + lag], in the order of i, for lags 0 to `lags` - 1 (1 to kWideMostLags).
// `y` holds `count` values followed by at least `lags` + 3 zeros; `r` has room for `lags` + 3 values.
void wide_autocorrelation(const double* y, std::size_t count, unsigned lags, double* r);

// sums[i] = sum over j of coefficients[j] * samples[i - 1 - j], in the order of j, for i from `order` (1 to 32)
// to `count` - 1.
void prediction_sums(const double* samples, const double* coefficients, unsigned order, std::size_t count,
                          double* sums);

}  // namespace dorvex
