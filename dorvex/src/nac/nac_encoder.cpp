/*
 * Encodes a block as follows. For two channels it first picks a stereo mode from the roughness of
 * left, right, mid and side, then writes each subframe as a constant, raw samples, or warm-up
 * samples plus a Rice-coded residual. For each non-constant subframe it strips the shared low zero
 * bits, and SubframeSearch costs fixed orders up to 4 and the quantised LPC orders of the effort
 * level against the raw cost. write_candidate then writes the cheapest candidate, rebuilding its
 * residual. All working vectors live in the encoder's EncoderBuffers and are reused by each
 * subframe in turn, so subframes are encoded strictly one after another, with fields in the order
 * and widths the decoder reads.
 */
#include "nac/nac_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <optional>
#include <stdexcept>

#include "bits/bit_writer.h"
#include "nac/double_pair.h"
#include "nac/nac_format.h"
#include "nac/nac_lpc.h"
#include "nac/nac_rice.h"
#include "nac/wide_sums.h"

namespace dorvex {

// What encoding a block needs beyond its input, kept from one block to the next so that encoding allocates no
// memory once the buffers have grown to a block's size.
struct NacEncoder::EncoderBuffers {
  std::vector<std::int64_t> samples;  // a subframe's samples without their wasted bits
  // Holds the residual of the candidate tried last, at full subframe length; entries below the
  // order keep older values and are never written.
  std::vector<std::int64_t> residual;
  std::vector<std::int64_t> mid;
  std::vector<std::int64_t> side;
  std::vector<double> samples_as_double;
  std::vector<double> coefficients;
  std::vector<double> sums;
  std::vector<double> window;
};

namespace {

using EncoderBuffers = NacEncoder::EncoderBuffers;

// Fixed fields per subframe type: a 2-bit type and a 5-bit wasted count, plus a 3-bit order for
// fixed, or a 5-bit order, 4-bit precision and 5-bit shift for LPC, as write_candidate puts them.
constexpr std::uint64_t kVerbatimHeaderBits = 2 + 5;
constexpr std::uint64_t kFixedHeaderBits = 2 + 5 + 3;
constexpr std::uint64_t kLpcHeaderBits = 2 + 5 + 5 + 4 + 5;
constexpr std::size_t kLpcMinFrames = 64;

// Orders tried per effort; the last entry (16 or 32) is the highest and bounds the coefficient
// recursion for all of them.
std::span<const unsigned> lpc_orders(unsigned effort) {
  static constexpr unsigned kQuick[] = {8, 16};
  static constexpr unsigned kNormal[] = {4, 8, 12, 16, 24, 32};
  static constexpr unsigned kThorough[] = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 28, 32};
  if (effort == 0) return kQuick;
  if (effort == 1) return kNormal;
  return kThorough;
}

// Coefficient bits chosen from the effective width: 8 gives 12, 16 gives 14 and 24 gives 15, never
// more than the 15 bits the exactness bound below assumes.
unsigned lpc_precision(unsigned width) {
  if (width < 10) return 12;
  if (width < 18) return 14;
  return 15;
}

// Prediction sums in double precision are exact below 2^53: 32 coefficients of at most 15 bits times samples of
// at most 33 bits (the side channel of 32-bit audio) stay below 2^52.
constexpr std::uint64_t kLargestExactSample = std::uint64_t{1} << 33;

std::uint64_t magnitude(std::int64_t sample) { return sample < 0 ? 0 - as_bits(sample) : as_bits(sample); }

// sums[i] = sum over j of coefficients[j] * samples[i - 1 - j], for i from the order on. Every product and
// partial sum is an integer below 2^53, so the order of the additions does not change the result.
void exact_prediction_sums(std::span<const double> samples, std::span<const double> coefficients,
                           std::span<double> sums) {
  prediction_sums(samples.data(), coefficients.data(), static_cast<unsigned>(coefficients.size()), samples.size(),
                  sums.data());
}

// The cheapest encoding found so far; order is both the predictor order and the warm-up sample
// count, while lpc and precision matter only for LPC.
struct Candidate {
  SubframeType type = SubframeType::verbatim;
  unsigned order = 0;
  std::uint64_t bits = 0;
  RicePartitioning partitioning;
  QuantisedLpc lpc;
  unsigned precision = 0;
};

// Costs every candidate of one subframe and keeps the cheapest; its residual is worked out again for writing,
// so candidates that lose cost one pass each.
class SubframeSearch {
 public:
  SubframeSearch(std::span<const std::int64_t> samples, unsigned width, EncoderBuffers& buffers)
      : samples_(samples),
        width_(width),
        residual_(buffers.residual),
        samples_as_double_(buffers.samples_as_double),
        coefficients_(buffers.coefficients),
        sums_(buffers.sums) {
    // The verbatim cost is the starting best, so a candidate is kept only if it beats raw samples:
    // 4096 samples at 16 bits cost 65536 + 7 = 65543 bits.
    best_.bits = samples.size() * width + kVerbatimHeaderBits;
    std::uint64_t largest = 0;
    for (const std::int64_t sample : samples) largest = std::max(largest, magnitude(sample));
    exact_in_double_ = largest <= kLargestExactSample;
  }

  // Fixed order m predicts with the m-th difference, so each order's residual is the difference of the last.
  void try_fixed(unsigned highest_order) {
    residual_.assign(samples_.begin(), samples_.end());
    for (unsigned order = 0; order <= highest_order; ++order) {
      if (order > 0) take_difference(order);
      // The residual offered leaves out the first `order` entries, which are sent as warm-up
      // samples at the sample width.
      offer(SubframeType::fixed, order, order * width_ + kFixedHeaderBits, std::span(residual_).subspan(order), {},
            0);
    }
  }

  void try_lpc(const QuantisedLpc& lpc, unsigned precision) {
    const std::size_t order = lpc.coefficients.size();
    lpc_residual(lpc);
    // The cost adds the warm-up samples at the sample width and each coefficient at `precision`
    // bits.
    offer(SubframeType::lpc, static_cast<unsigned>(order), order * (width_ + precision) + kLpcHeaderBits,
          std::span(residual_).subspan(order), lpc, precision);
  }

  const Candidate& best() const { return best_; }

  // The residual of the best candidate (empty for verbatim).
  std::span<const std::int64_t> best_residual() {
    if (best_.type == SubframeType::fixed) {
      // residual_ holds whichever candidate was tried last, so the winner's residual is rebuilt
      // the same way it was costed.
      residual_.assign(samples_.begin(), samples_.end());
      for (unsigned order = 1; order <= best_.order; ++order) take_difference(order);
    } else if (best_.type == SubframeType::lpc) {
      lpc_residual(best_.lpc);
    } else {
      return {};
    }
    return std::span(residual_).subspan(best_.order);
  }

 private:
  // From the residual of order - 1 to that of `order`, in place from the end; wraps like the predictions.
  void take_difference(unsigned order) {
    // Walking down from the end leaves residual_[i - 1] still at the lower order when residual_[i]
    // is updated; indices below `order` are warm-up and keep older values.
    for (std::size_t i = residual_.size(); i-- > order;) {
      residual_[i] = as_sample(as_bits(residual_[i]) - as_bits(residual_[i - 1]));
    }
  }

  // residual_[i] for i >= the order. Sums in double precision give the same integers as the wrapping ones when
  // they are exact, and run side by side.
  void lpc_residual(const QuantisedLpc& lpc) {
    const std::size_t order = lpc.coefficients.size();
    const std::size_t count = samples_.size();
    residual_.resize(count);
    // Beyond the exactness bound, the wrapping integer prediction is used, which is the same
    // arithmetic the decoder applies.
    if (!exact_in_double_) {
      for (std::size_t i = order; i < count; ++i) {
        const std::int64_t prediction = lpc_prediction(&samples_[i], lpc.coefficients, lpc.shift);
        residual_[i] = as_sample(as_bits(samples_[i]) - as_bits(prediction));
      }
      return;
    }
    if (!samples_as_double_ready_) samples_as_double_.assign(samples_.begin(), samples_.end());
    samples_as_double_ready_ = true;
    coefficients_.assign(lpc.coefficients.begin(), lpc.coefficients.end());
    sums_.resize(count);
    exact_prediction_sums(samples_as_double_, coefficients_, sums_);
    for (std::size_t i = order; i < count; ++i) {
      // The sum is an exact integer, so converting it and shifting arithmetically gives what
      // lpc_prediction would.
      const std::int64_t prediction = static_cast<std::int64_t>(sums_[i]) >> lpc.shift;
      residual_[i] = as_sample(as_bits(samples_[i]) - as_bits(prediction));
    }
  }

  // A later candidate must be strictly cheaper to replace the best one.
  void offer(SubframeType type, unsigned order, std::uint64_t header_bits, std::span<const std::int64_t> residual,
             const QuantisedLpc& lpc, unsigned precision) {
    std::optional<RicePartitioning> partitioning = nac_rice_partitions(residual);
    if (!partitioning) return;
    const std::uint64_t bits = header_bits + partitioning->bits;
    // Ties keep the earlier candidate, so at equal cost lower fixed orders beat higher ones and
    // fixed beats LPC.
    if (bits >= best_.bits) return;
    best_.type = type;
    best_.order = order;
    best_.bits = bits;
    best_.partitioning = std::move(*partitioning);
    best_.lpc = lpc;
    best_.precision = precision;
  }

  std::span<const std::int64_t> samples_;
  unsigned width_;
  bool exact_in_double_ = false;
  bool samples_as_double_ready_ = false;
  Candidate best_;
  // References into the encoder's buffers: a search must not outlive them, and only one search may
  // use them at a time.
  std::vector<std::int64_t>& residual_;
  std::vector<double>& samples_as_double_;
  std::vector<double>& coefficients_;
  std::vector<double>& sums_;
};

void write_verbatim(BitWriter& writer, std::span<const std::int64_t> samples, unsigned wasted, unsigned width) {
  writer.put(static_cast<unsigned>(SubframeType::verbatim), 2);
  writer.put(wasted, 5);
  for (const std::int64_t sample : samples) writer.put(as_bits(sample), width);
}

void write_candidate(BitWriter& writer, SubframeSearch& search, std::span<const std::int64_t> samples, unsigned wasted,
                     unsigned width) {
  const Candidate& candidate = search.best();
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
  nac_encode_residual(writer, search.best_residual(), candidate.partitioning);
}

void nac_encode_subframe(BitWriter& writer, std::span<const std::int64_t> input, unsigned width, unsigned effort,
                         bool verbatim_only, EncoderBuffers& buffers) {
  // The constant check is skipped in verbatim-only mode so the retry writes raw samples; a
  // constant is stored once at full width with no wasted field.
  if (!verbatim_only && std::all_of(input.begin(), input.end(), [&](std::int64_t s) { return s == input[0]; })) {
    writer.put(static_cast<unsigned>(SubframeType::constant), 2);
    writer.put(as_bits(input[0]), width);
    return;
  }
  std::uint64_t ored = 0;
  for (const std::int64_t sample : input) ored |= as_bits(sample);
  // The trailing zeros of the OR of all samples are the zero bits they share: 4, 12 and -8 share 2
  // and become 1, 3 and -2. The cap at width - 1 keeps an effective width of at least 1, as the
  // decoder requires, and all-zero input wastes none.
  const unsigned wasted =
      ored == 0 ? 0 : std::min(static_cast<unsigned>(std::countr_zero(ored)), width > 0 ? width - 1 : 0);
  std::vector<std::int64_t>& samples = buffers.samples;
  samples.assign(input.begin(), input.end());
  if (wasted > 0) {
    for (auto& sample : samples) sample >>= wasted;
  }
  const unsigned effective = width - wasted;
  if (verbatim_only) return write_verbatim(writer, samples, wasted, effective);

  SubframeSearch search(samples, effective, buffers);
  // The decoder needs a fixed order below the sample count, so 3 samples allow orders 0 to 2.
  const unsigned highest_fixed = static_cast<unsigned>(std::min<std::size_t>(samples.size() - 1, kNacMaxFixedOrder));
  search.try_fixed(highest_fixed);
  if (samples.size() >= kLpcMinFrames) {
    const unsigned precision = lpc_precision(effective);
    const std::span<const unsigned> orders = lpc_orders(effort);
    const auto sets = lpc_coefficient_sets(samples, orders.back(), buffers.window);
    for (const unsigned order : orders) {
      // The recursion can stop early or yield no sets, so orders it did not reach are skipped;
      // sets[order - 1] holds the coefficients for `order`.
      if (order > sets.size()) continue;
      if (const auto lpc = quantise_lpc(sets[order - 1], precision)) search.try_lpc(*lpc, precision);
    }
  }
  write_candidate(writer, search, samples, wasted, effective);
}

// Sum of the second differences' magnitudes: a cheap stand-in for how well a channel predicts.
std::uint64_t roughness(std::span<const std::int64_t> x) {
  std::uint64_t total = 0;
  for (std::size_t i = 2; i < x.size(); ++i) {
    // The wrapping second difference is flipped by its sign mask and the mask is subtracted,
    // giving its magnitude: d = -3 gives 2 - (-1) = 3.
    const std::uint64_t d = as_bits(x[i]) - 2 * as_bits(x[i - 1]) + as_bits(x[i - 2]);
    const std::uint64_t negative = 0 - (d >> 63);
    total += (d ^ negative) - negative;
  }
  return total;
}

// Each later mode needs a cost strictly below every earlier one, so ties keep the earlier mode.
// With l = 10, r = 12, m = 8 and s = 3, the pair costs are lr 22, ls 13, rs 15 and ms 11, and
// mid_side wins.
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
                   unsigned bits, unsigned effort, bool verbatim_only, EncoderBuffers& buffers) {
  if (verbatim_only) {
    writer.put(static_cast<unsigned>(StereoMode::left_right), 2);
    nac_encode_subframe(writer, left, bits, effort, true, buffers);
    nac_encode_subframe(writer, right, bits, effort, true, buffers);
    return;
  }
  const std::size_t frames = std::min(left.size(), right.size());
  std::vector<std::int64_t>& mid = buffers.mid;
  std::vector<std::int64_t>& side = buffers.side;
  mid.resize(frames);
  side.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    // Mid drops the low bit of left + right while side keeps it, which is why side is coded at
    // bits + 1 and lets the decoder rebuild both channels.
    mid[i] = as_sample(as_bits(left[i]) + as_bits(right[i])) >> 1;
    side[i] = as_sample(as_bits(left[i]) - as_bits(right[i]));
  }
  const StereoMode mode = choose_stereo_mode(left, right, mid, side);
  writer.put(static_cast<unsigned>(mode), 2);
  switch (mode) {
    case StereoMode::left_right:
      nac_encode_subframe(writer, left, bits, effort, false, buffers);
      nac_encode_subframe(writer, right, bits, effort, false, buffers);
      break;
    case StereoMode::left_side:
      nac_encode_subframe(writer, left, bits, effort, false, buffers);
      nac_encode_subframe(writer, side, bits + 1, effort, false, buffers);
      break;
    case StereoMode::side_right:
      nac_encode_subframe(writer, side, bits + 1, effort, false, buffers);
      nac_encode_subframe(writer, right, bits, effort, false, buffers);
      break;
    case StereoMode::mid_side:
      nac_encode_subframe(writer, mid, bits, effort, false, buffers);
      nac_encode_subframe(writer, side, bits + 1, effort, false, buffers);
      break;
  }
}

}  // namespace

// The special members are defined here, where EncoderBuffers is complete, as std::unique_ptr needs
// for destroying it.
NacEncoder::NacEncoder() : buffers_(std::make_unique<EncoderBuffers>()) {}
NacEncoder::~NacEncoder() = default;
NacEncoder::NacEncoder(NacEncoder&&) noexcept = default;
NacEncoder& NacEncoder::operator=(NacEncoder&&) noexcept = default;

std::vector<std::uint8_t> NacEncoder::encode(std::span<const std::vector<std::int64_t>> channels,
                                             unsigned bits_per_sample, unsigned effort, bool verbatim_only) {
  for (const auto& channel : channels) {
    // Each channel is compared with the first and must be non-empty, which also ensures input[0]
    // exists in nac_encode_subframe.
    if (channel.empty() || channel.size() != channels.front().size()) {
      throw std::invalid_argument("every channel of a block needs the same, non-zero number of samples");
    }
  }
  BitWriter writer;
  if (channels.size() == 2) {
    encode_stereo(writer, channels[0], channels[1], bits_per_sample, effort, verbatim_only, *buffers_);
  } else {
    for (const auto& channel : channels) {
      nac_encode_subframe(writer, channel, bits_per_sample, effort, verbatim_only, *buffers_);
    }
  }
  return writer.finish();
}

std::vector<std::uint8_t> nac_encode_block(std::span<const std::vector<std::int64_t>> channels,
                                           unsigned bits_per_sample, unsigned effort, bool verbatim_only) {
  return NacEncoder().encode(channels, bits_per_sample, effort, verbatim_only);
}

}  // namespace dorvex
