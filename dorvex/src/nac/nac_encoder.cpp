#include "nac/nac_encoder.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <stdexcept>

#include "bits/bit_writer.h"
#include "nac/nac_format.h"
#include "nac/nac_lpc.h"
#include "nac/nac_rice.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kVerbatimHeaderBits = 2 + 5;
constexpr std::uint64_t kFixedHeaderBits = 2 + 5 + 3;
constexpr std::uint64_t kLpcHeaderBits = 2 + 5 + 5 + 4 + 5;
constexpr std::size_t kLpcMinFrames = 64;

std::span<const unsigned> lpc_orders(unsigned effort) {
  static constexpr unsigned kQuick[] = {8, 16};
  static constexpr unsigned kNormal[] = {4, 8, 12, 16, 24, 32};
  static constexpr unsigned kThorough[] = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 28, 32};
  if (effort == 0) return kQuick;
  if (effort == 1) return kNormal;
  return kThorough;
}

unsigned lpc_precision(unsigned width) {
  if (width < 10) return 12;
  if (width < 18) return 14;
  return 15;
}

struct Candidate {
  SubframeType type = SubframeType::verbatim;
  unsigned order = 0;
  std::uint64_t bits = 0;
  std::vector<std::int64_t> residual;
  RicePartitioning partitioning;
  QuantisedLpc lpc;
  unsigned precision = 0;
};

class SubframeSearch {
 public:
  SubframeSearch(std::span<const std::int64_t> samples, unsigned width) : samples_(samples), width_(width) {
    best_.bits = samples.size() * width + kVerbatimHeaderBits;
  }

  void try_fixed(unsigned order) {
    residual_.resize(samples_.size() - order);
    for (std::size_t i = order; i < samples_.size(); ++i) {
      residual_[i - order] = as_sample(as_bits(samples_[i]) - as_bits(fixed_prediction(&samples_[i], order)));
    }
    offer(SubframeType::fixed, order, order * width_ + kFixedHeaderBits, {}, 0);
  }

  void try_lpc(const QuantisedLpc& lpc, unsigned precision) {
    const std::size_t order = lpc.coefficients.size();
    residual_.resize(samples_.size() - order);
    for (std::size_t i = order; i < samples_.size(); ++i) {
      const std::int64_t prediction = lpc_prediction(&samples_[i], lpc.coefficients, lpc.shift);
      residual_[i - order] = as_sample(as_bits(samples_[i]) - as_bits(prediction));
    }
    offer(SubframeType::lpc, static_cast<unsigned>(order), order * (width_ + precision) + kLpcHeaderBits, lpc,
          precision);
  }

  const Candidate& best() const { return best_; }

 private:
  // A later candidate must be strictly cheaper to replace the best one.
  void offer(SubframeType type, unsigned order, std::uint64_t header_bits, const QuantisedLpc& lpc,
             unsigned precision) {
    std::optional<RicePartitioning> partitioning = nac_rice_partitions(residual_);
    if (!partitioning) return;
    const std::uint64_t bits = header_bits + partitioning->bits;
    if (bits >= best_.bits) return;
    best_.type = type;
    best_.order = order;
    best_.bits = bits;
    best_.partitioning = std::move(*partitioning);
    best_.lpc = lpc;
    best_.precision = precision;
    std::swap(best_.residual, residual_);
  }

  std::span<const std::int64_t> samples_;
  unsigned width_;
  Candidate best_;
  std::vector<std::int64_t> residual_;
};

void write_verbatim(BitWriter& writer, std::span<const std::int64_t> samples, unsigned wasted, unsigned width) {
  writer.put(static_cast<unsigned>(SubframeType::verbatim), 2);
  writer.put(wasted, 5);
  for (const std::int64_t sample : samples) writer.put(as_bits(sample), width);
}

void write_candidate(BitWriter& writer, const Candidate& candidate, std::span<const std::int64_t> samples,
                     unsigned wasted, unsigned width) {
  if (candidate.type == SubframeType::verbatim) return write_verbatim(writer, samples, wasted, width);
  writer.put(static_cast<unsigned>(candidate.type), 2);
  writer.put(wasted, 5);
  if (candidate.type == SubframeType::fixed) {
    writer.put(candidate.order, 3);
  } else {
    writer.put(candidate.order - 1, 5);
    writer.put(candidate.precision - 1, 4);
    writer.put(candidate.lpc.shift, 5);
    for (const std::int64_t c : candidate.lpc.coefficients) writer.put(as_bits(c), candidate.precision);
  }
  for (const std::int64_t sample : samples.first(candidate.order)) writer.put(as_bits(sample), width);
  nac_encode_residual(writer, candidate.residual, candidate.partitioning);
}

void nac_encode_subframe(BitWriter& writer, std::span<const std::int64_t> input, unsigned width, unsigned effort,
                         bool verbatim_only) {
  if (!verbatim_only && std::all_of(input.begin(), input.end(), [&](std::int64_t s) { return s == input[0]; })) {
    writer.put(static_cast<unsigned>(SubframeType::constant), 2);
    writer.put(as_bits(input[0]), width);
    return;
  }
  std::uint64_t ored = 0;
  for (const std::int64_t sample : input) ored |= as_bits(sample);
  const unsigned wasted =
      ored == 0 ? 0 : std::min(static_cast<unsigned>(std::countr_zero(ored)), width > 0 ? width - 1 : 0);
  std::vector<std::int64_t> samples(input.begin(), input.end());
  if (wasted > 0) {
    for (auto& sample : samples) sample >>= wasted;
  }
  const unsigned effective = width - wasted;
  if (verbatim_only) return write_verbatim(writer, samples, wasted, effective);

  SubframeSearch search(samples, effective);
  const unsigned highest_fixed = static_cast<unsigned>(std::min<std::size_t>(samples.size() - 1, kNacMaxFixedOrder));
  for (unsigned order = 0; order <= highest_fixed; ++order) search.try_fixed(order);
  if (samples.size() >= kLpcMinFrames) {
    const unsigned precision = lpc_precision(effective);
    const std::span<const unsigned> orders = lpc_orders(effort);
    const auto sets = lpc_coefficient_sets(samples, orders.back());
    for (const unsigned order : orders) {
      if (order > sets.size()) continue;
      if (const auto lpc = quantise_lpc(sets[order - 1], precision)) search.try_lpc(*lpc, precision);
    }
  }
  write_candidate(writer, search.best(), samples, wasted, effective);
}

// Sum of the second differences' magnitudes: a cheap stand-in for how well a channel predicts.
std::uint64_t roughness(std::span<const std::int64_t> x) {
  std::uint64_t total = 0;
  for (std::size_t i = 2; i < x.size(); ++i) {
    const auto d = as_sample(as_bits(x[i]) - 2 * as_bits(x[i - 1]) + as_bits(x[i - 2]));
    total += d < 0 ? 0 - as_bits(d) : as_bits(d);
  }
  return total;
}

StereoMode choose_stereo_mode(std::span<const std::int64_t> left, std::span<const std::int64_t> right,
                              std::span<const std::int64_t> mid, std::span<const std::int64_t> side) {
  const std::uint64_t l = roughness(left), r = roughness(right), m = roughness(mid), s = roughness(side);
  const std::uint64_t lr = l + r, ls = l + s, rs = r + s, ms = m + s;
  StereoMode mode = StereoMode::left_right;
  if (ls < lr) mode = StereoMode::left_side;
  if (rs < std::min(lr, ls)) mode = StereoMode::side_right;
  if (ms < std::min({lr, ls, rs})) mode = StereoMode::mid_side;
  return mode;
}

void encode_stereo(BitWriter& writer, std::span<const std::int64_t> left, std::span<const std::int64_t> right,
                   unsigned bits, unsigned effort, bool verbatim_only) {
  if (verbatim_only) {
    writer.put(static_cast<unsigned>(StereoMode::left_right), 2);
    nac_encode_subframe(writer, left, bits, effort, true);
    nac_encode_subframe(writer, right, bits, effort, true);
    return;
  }
  const std::size_t frames = std::min(left.size(), right.size());
  std::vector<std::int64_t> mid(frames), side(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    mid[i] = as_sample(as_bits(left[i]) + as_bits(right[i])) >> 1;
    side[i] = as_sample(as_bits(left[i]) - as_bits(right[i]));
  }
  const StereoMode mode = choose_stereo_mode(left, right, mid, side);
  writer.put(static_cast<unsigned>(mode), 2);
  switch (mode) {
    case StereoMode::left_right:
      nac_encode_subframe(writer, left, bits, effort, false);
      nac_encode_subframe(writer, right, bits, effort, false);
      break;
    case StereoMode::left_side:
      nac_encode_subframe(writer, left, bits, effort, false);
      nac_encode_subframe(writer, side, bits + 1, effort, false);
      break;
    case StereoMode::side_right:
      nac_encode_subframe(writer, side, bits + 1, effort, false);
      nac_encode_subframe(writer, right, bits, effort, false);
      break;
    case StereoMode::mid_side:
      nac_encode_subframe(writer, mid, bits, effort, false);
      nac_encode_subframe(writer, side, bits + 1, effort, false);
      break;
  }
}

}  // namespace

std::vector<std::uint8_t> nac_encode_block(std::span<const std::vector<std::int64_t>> channels,
                                           unsigned bits_per_sample, unsigned effort, bool verbatim_only) {
  for (const auto& channel : channels) {
    if (channel.empty() || channel.size() != channels.front().size()) {
      throw std::invalid_argument("every channel of a block needs the same, non-zero number of samples");
    }
  }
  BitWriter writer;
  if (channels.size() == 2) {
    encode_stereo(writer, channels[0], channels[1], bits_per_sample, effort, verbatim_only);
  } else {
    for (const auto& channel : channels) nac_encode_subframe(writer, channel, bits_per_sample, effort, verbatim_only);
  }
  return writer.finish();
}

}  // namespace dorvex
