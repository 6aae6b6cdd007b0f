// What the encoder and the decoder of the audio block format share: field codes, limits and the predictions.
// Prediction arithmetic wraps modulo 2^64 (done in unsigned types), so damaged blocks can only produce wrong
// samples, never undefined behaviour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace dorvex {

inline constexpr unsigned kNacMaxFixedOrder = 4;
inline constexpr unsigned kNacMaxPartitionOrder = 8;
inline constexpr unsigned kNacMaxLpcOrder = 32;

enum class SubframeType : unsigned { constant = 0, verbatim = 1, fixed = 2, lpc = 3 };
enum class StereoMode : unsigned { left_right = 0, left_side = 1, side_right = 2, mid_side = 3 };

inline std::uint64_t as_bits(std::int64_t value) { return static_cast<std::uint64_t>(value); }
inline std::int64_t as_sample(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }

inline std::uint64_t zigzag_encode(std::int64_t value) { return (as_bits(value) << 1) ^ as_bits(value >> 63); }
inline std::int64_t zigzag_decode(std::uint64_t code) { return as_sample((code >> 1) ^ (0 - (code & 1))); }

// Prediction of s[i] from the `order` samples before it; `history` points at s[i].
inline std::int64_t fixed_prediction(const std::int64_t* history, unsigned order) {
  const auto back = [history](int distance) { return as_bits(history[-distance]); };
  switch (order) {
    case 1:
      return as_sample(back(1));
    case 2:
      return as_sample(2 * back(1) - back(2));
    case 3:
      return as_sample(3 * back(1) - 3 * back(2) + back(3));
    case 4:
      return as_sample(4 * back(1) - 6 * back(2) + 4 * back(3) - back(4));
    default:
      return 0;
  }
}

// coefficients[0] weights the most recent sample; the sum is shifted right arithmetically.
inline std::int64_t lpc_prediction(const std::int64_t* history, std::span<const std::int64_t> coefficients,
                                   unsigned shift) {
  std::uint64_t sum = 0;
  for (std::size_t j = 0; j < coefficients.size(); ++j) {
    sum += as_bits(coefficients[j]) * as_bits(history[-1 - static_cast<std::ptrdiff_t>(j)]);
  }
  return as_sample(sum) >> shift;
}

// First index of partition `index` of 2^order partitions over `count` values.
inline std::size_t partition_start(std::size_t count, std::size_t index, unsigned order) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(count) * index) >> order);
}

// A table of Kernel<order>::run for the LPC orders 1 to 32, indexed by the order: loops that are built for one
// order unroll their coefficient loop.
template <template <unsigned> typename Kernel>
constexpr auto lpc_order_table() {
  std::array<decltype(&Kernel<1>::run), kNacMaxLpcOrder + 1> table{};
  [&]<std::size_t... kOrders>(std::index_sequence<kOrders...>) {
    ((table[kOrders + 1] = &Kernel<kOrders + 1>::run), ...);
  }(std::make_index_sequence<kNacMaxLpcOrder>{});
  return table;
}

}  // namespace dorvex
