#include "nac/nac_rice.h"

#include <algorithm>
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

PartitionChoice best_parameter(std::uint64_t count, std::uint64_t sum) {
  if (count == 0) return {};
  unsigned guess = 0;
  if (sum + count / 2 >= count) {
    const std::uint64_t mean = (sum + count / 2) / count;
    guess = std::min(static_cast<unsigned>(std::bit_width(mean)) - 1, 31u);
  }
  PartitionChoice best{0, std::numeric_limits<std::uint64_t>::max()};
  const unsigned last = std::min(guess + 1, 31u);
  for (unsigned parameter = guess > 0 ? guess - 1 : 0; parameter <= last; ++parameter) {
    const std::uint64_t bits = (parameter + 1) * count + (sum >> parameter);
    if (bits < best.bits) best = {static_cast<std::uint8_t>(parameter), bits};
  }
  return best;
}

}  // namespace

std::optional<RicePartitioning> nac_rice_partitions(std::span<const std::int64_t> residual) {
  const std::size_t count = residual.size();
  std::vector<std::uint64_t> prefix(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t code = zigzag_encode(residual[i]);
    if (code > kLargestCode) return std::nullopt;
    prefix[i + 1] = prefix[i] + code;
  }
  RicePartitioning best{0, {}, std::numeric_limits<std::uint64_t>::max()};
  std::vector<std::uint8_t> parameters;
  const unsigned highest = highest_partition_order(count);
  for (unsigned order = 0; order <= highest; ++order) {
    const std::size_t partitions = std::size_t{1} << order;
    parameters.assign(partitions, 0);
    std::uint64_t total = 4;
    for (std::size_t j = 0; j < partitions; ++j) {
      const std::size_t start = partition_start(count, j, order);
      const std::size_t end = partition_start(count, j + 1, order);
      const PartitionChoice choice = best_parameter(end - start, prefix[end] - prefix[start]);
      parameters[j] = choice.parameter;
      total += 5 + choice.bits;
    }
    if (total < best.bits) best = {order, parameters, total};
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
      const std::uint64_t code = zigzag_encode(residual[i]);
      writer.put_zeros(code >> parameter);
      writer.put(1, 1);
      writer.put(code, parameter);
    }
  }
}

}  // namespace dorvex
