#include "nac/nac_rice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "nac/nac_format.h"

namespace dorvex {
namespace {

// Bounds every code so that sums over a block of 4096 values stay far from wrapping in 64 bits.
constexpr std::uint64_t kLargestCode = std::uint64_t{1} << 51;

unsigned highest_partition_order(std::size_t count) {
  constexpr std::size_t kLimits[] = {31, 63, 127, 255, 511, 1023, 2047, 4095};
  unsigned order = 0;
  while (order < std::size(kLimits) && count > kLimits[order]) ++order;
  return order;
}

struct PartitionChoice {
  std::uint8_t parameter = 0;
  std::uint64_t bits = 0;
};

// The Rice parameter to try around: floor(log2(the rounded mean)), at most 31; 0 when the rounded mean is 0.
// floor(log2(a / count)) is the largest k with count * 2^k <= a, found from the bit widths without a division.
unsigned parameter_guess(std::uint64_t count, std::uint64_t sum) {
  const std::uint64_t rounded = sum + count / 2;
  if (rounded < count) return 0;
  auto k = static_cast<unsigned>(std::bit_width(rounded) - std::bit_width(count));
  if ((count << k) > rounded) --k;
  return std::min(k, 31u);
}

PartitionChoice best_parameter(std::uint64_t count, std::uint64_t sum) {
  if (count == 0) return {};
  const unsigned guess = parameter_guess(count, sum);
  PartitionChoice best{0, std::numeric_limits<std::uint64_t>::max()};
  const unsigned last = std::min(guess + 1, 31u);
  for (unsigned parameter = guess > 0 ? guess - 1 : 0; parameter <= last; ++parameter) {
    const std::uint64_t bits = (parameter + 1) * count + (sum >> parameter);
    if (bits < best.bits) best = {static_cast<std::uint8_t>(parameter), bits};
  }
  return best;
}

constexpr std::size_t kMostPartitions = std::size_t{1} << kNacMaxPartitionOrder;

// Code sums of the partitions of every order, the finest order first: partition j of order p covers exactly
// partitions 2j and 2j + 1 of order p + 1, so each coarser order is the pairwise sums of the finer one.
struct PartitionSums {
  unsigned highest = 0;
  std::array<std::uint64_t, 2 * kMostPartitions> sums;  // only the orders up to `highest` are filled

  // Sums of order p start at 2^p - 1.
  std::uint64_t* of_order(unsigned order) { return sums.data() + (std::size_t{1} << order) - 1; }
};

}  // namespace

std::optional<RicePartitioning> nac_rice_partitions(std::span<const std::int64_t> residual) {
  const std::size_t count = residual.size();
  PartitionSums partitions;
  partitions.highest = highest_partition_order(count);
  std::uint64_t* finest = partitions.of_order(partitions.highest);
  // Nonzero once a code exceeds kLargestCode: codes of 2^52 or more show in their own top bits, the ones just
  // above 2^51 after adding 2^51 - 1 (which cannot wrap below 2^52).
  std::uint64_t too_large = 0;
  const std::size_t finest_count = std::size_t{1} << partitions.highest;
  for (std::size_t j = 0; j < finest_count; ++j) {
    const std::size_t end = partition_start(count, j + 1, partitions.highest);
    std::uint64_t sum = 0;
    for (std::size_t i = partition_start(count, j, partitions.highest); i < end; ++i) {
      const std::uint64_t bits = as_bits(residual[i]);
      const std::uint64_t code = (bits << 1) ^ (0 - (bits >> 63));
      too_large |= (code >> 52) | ((code + (kLargestCode - 1)) >> 52);
      sum += code;
    }
    finest[j] = sum;
  }
  if (too_large != 0) return std::nullopt;
  for (unsigned order = partitions.highest; order-- > 0;) {
    const std::uint64_t* finer = partitions.of_order(order + 1);
    std::uint64_t* coarser = partitions.of_order(order);
    for (std::size_t j = 0; j < (std::size_t{1} << order); ++j) coarser[j] = finer[2 * j] + finer[2 * j + 1];
  }

  unsigned best_order = 0;
  std::uint64_t best_bits = std::numeric_limits<std::uint64_t>::max();
  for (unsigned order = 0; order <= partitions.highest; ++order) {
    const std::uint64_t* sums = partitions.of_order(order);
    std::uint64_t total = 4;
    for (std::size_t j = 0; j < (std::size_t{1} << order); ++j) {
      const std::size_t values = partition_start(count, j + 1, order) - partition_start(count, j, order);
      total += 5 + best_parameter(values, sums[j]).bits;
    }
    if (total < best_bits) {
      best_order = order;
      best_bits = total;
    }
  }
  RicePartitioning best{best_order, std::vector<std::uint8_t>(std::size_t{1} << best_order), best_bits};
  const std::uint64_t* sums = partitions.of_order(best_order);
  for (std::size_t j = 0; j < best.parameters.size(); ++j) {
    const std::size_t values = partition_start(count, j + 1, best_order) - partition_start(count, j, best_order);
    best.parameters[j] = best_parameter(values, sums[j]).parameter;
  }
  return best;
}

void nac_encode_residual(BitWriter& writer, std::span<const std::int64_t> residual,
                         const RicePartitioning& partitioning) {
  const std::size_t count = residual.size();
  writer.put(partitioning.order, 4);
  for (std::size_t j = 0; j < partitioning.parameters.size(); ++j) {
    const unsigned parameter = partitioning.parameters[j];
    writer.put(parameter, 5);
    const std::size_t end = partition_start(count, j + 1, partitioning.order);
    for (std::size_t i = partition_start(count, j, partitioning.order); i < end; ++i) {
      writer.put_rice(zigzag_encode(residual[i]), parameter);
    }
  }
}

}  // namespace dorvex
