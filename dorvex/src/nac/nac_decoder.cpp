/*
 * Reads one block's subframes in the order the encoder writes them. For two channels that is a
 * 2-bit stereo mode followed by both subframes; for any other count it is one subframe per channel
 * at the given width. Each subframe is a constant, raw samples, or warm-up samples followed by
 * Rice-coded residuals, which the fixed or LPC predictor turns back into samples in place, oldest
 * first. Stereo pairs are then rebuilt as left and right, and truncation reported by the reader
 * becomes AudioBlockError.
 */
#include "nac/nac_decoder.h"

#include <algorithm>

#include "bits/bit_reader.h"
#include "nac/nac_format.h"

namespace dorvex {
namespace {

// Bound handed to read_rice for every residual code; when read_rice yields no code, the block is
// reported as corrupt.
constexpr std::uint64_t kMaxRiceQuotient = std::uint64_t{1} << 40;

// The residual is split into 2^order partitions, each led by its own 5-bit Rice parameter, and
// partition_start spreads the values over them: 10 values at order 2 give partitions starting at
// 0, 2, 5 and 7 and ending at 10. With fewer values than partitions, some partitions are empty but
// still carry a parameter.
void nac_decode_residual(BitReader& reader, std::span<std::int64_t> residual) {
  const auto order = static_cast<unsigned>(reader.read(4));
  if (order > kNacMaxPartitionOrder) throw AudioBlockError("corrupt audio block (partition order)");
  const std::size_t count = residual.size();
  for (std::size_t partition = 0; partition < (std::size_t{1} << order); ++partition) {
    const auto parameter = static_cast<unsigned>(reader.read(5));
    const std::size_t end = partition_start(count, partition + 1, order);
    for (std::size_t i = partition_start(count, partition, order); i < end; ++i) {
      const auto code = reader.read_rice(parameter, kMaxRiceQuotient);
      if (!code) throw AudioBlockError("corrupt audio block");
      residual[i] = zigzag_decode(*code);
    }
  }
}

void read_samples(BitReader& reader, std::span<std::int64_t> samples, unsigned width) {
  for (auto& sample : samples) sample = reader.read_signed(width);
}

// Runs upward from the first non-warm-up sample because each prediction reads the already restored
// samples before it; the residual at samples[i] becomes residual plus prediction, wrapping modulo
// 2^64.
void nac_restore_fixed(std::span<std::int64_t> samples, unsigned order) {
  for (std::size_t i = order; i < samples.size(); ++i) {
    samples[i] = as_sample(as_bits(samples[i]) + as_bits(fixed_prediction(&samples[i], order)));
  }
}

// One loop per order, so the coefficient loop has a constant trip count; the sum wraps modulo 2^64
// and is shifted arithmetically, as in lpc_prediction.
template <unsigned kOrder>
struct LpcRestore {
  static void run(std::int64_t* samples, std::size_t count, const std::int64_t* coefficients, unsigned shift) {
    for (std::size_t i = kOrder; i < count; ++i) {
      std::uint64_t sum = 0;
      for (unsigned j = 0; j < kOrder; ++j) sum += as_bits(coefficients[j]) * as_bits(samples[i - 1 - j]);
      samples[i] = as_sample(as_bits(samples[i]) + as_bits(as_sample(sum) >> shift));
    }
  }
};

void nac_restore_lpc(std::span<std::int64_t> samples, std::span<const std::int64_t> coefficients, unsigned shift) {
  static constexpr auto kKernels = lpc_order_table<LpcRestore>();
  kKernels[coefficients.size()](samples.data(), samples.size(), coefficients.data(), shift);
}

// Residuals are read into the samples after the warm-up and turned into samples in place.
void nac_decode_subframe(BitReader& reader, unsigned width, std::size_t frames, std::vector<std::int64_t>& samples) {
  samples.resize(frames);
  const auto type = static_cast<SubframeType>(reader.read(2));
  if (type == SubframeType::constant) {
    const std::int64_t value = reader.read_signed(width);
    std::fill(samples.begin(), samples.end(), value);
    return;
  }
  const auto wasted = static_cast<unsigned>(reader.read(5));
  // Keeping wasted below width leaves an effective width of at least 1 bit for every read that
  // follows.
  if (wasted >= width) throw AudioBlockError("corrupt audio block (wasted bits)");
  const unsigned effective = width - wasted;
  if (type == SubframeType::verbatim) {
    read_samples(reader, samples, effective);
  } else if (type == SubframeType::fixed) {
    const auto order = static_cast<unsigned>(reader.read(3));
    // The 3-bit field can hold 5 to 7, which have no predictor; the order must also leave at least
    // one residual after the warm-up.
    if (order > kNacMaxFixedOrder || order >= frames) throw AudioBlockError("corrupt audio block (fixed order)");
    read_samples(reader, std::span(samples).first(order), effective);
    nac_decode_residual(reader, std::span(samples).subspan(order));
    nac_restore_fixed(samples, order);
  } else {
    // Order and precision are stored minus one, which gives orders 1 to 32 (all present in the
    // kernel table) and precisions 1 to 16; a 1-bit precision is rejected.
    const auto order = static_cast<unsigned>(reader.read(5)) + 1;
    const auto precision = static_cast<unsigned>(reader.read(4)) + 1;
    const auto shift = static_cast<unsigned>(reader.read(5));
    if (precision == 1 || order >= frames) throw AudioBlockError("corrupt audio block (lpc header)");
    std::vector<std::int64_t> coefficients(order);
    read_samples(reader, coefficients, precision);
    read_samples(reader, std::span(samples).first(order), effective);
    nac_decode_residual(reader, std::span(samples).subspan(order));
    nac_restore_lpc(samples, coefficients, shift);
  }
  if (wasted > 0) {
    // Puts back the common low zero bits the encoder removed: a decoded 5 with 2 wasted bits
    // becomes 20.
    for (auto& sample : samples) sample = as_sample(as_bits(sample) << wasted);
  }
}

// out[i] = a[i] - b[i]; `out` may be either input.
void subtract_channels(std::span<const std::int64_t> a, std::span<const std::int64_t> b, std::span<std::int64_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = as_sample(as_bits(a[i]) - as_bits(b[i]));
}

// out[i] = a[i] + b[i]; `out` may be either input.
void add_channels(std::span<const std::int64_t> a, std::span<const std::int64_t> b, std::span<std::int64_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = as_sample(as_bits(a[i]) + as_bits(b[i]));
}

// The pair as decoded (in `channels`) becomes left and right, in place.
void restore_stereo(StereoMode mode, ChannelSamples& channels) {
  std::vector<std::int64_t>& first = channels[0];
  std::vector<std::int64_t>& second = channels[1];
  switch (mode) {
    case StereoMode::left_side:  // right = left - side
      subtract_channels(first, second, second);
      break;
    case StereoMode::side_right:  // left = side + right
      add_channels(first, second, first);
      break;
    case StereoMode::mid_side:
      // mid dropped the low bit of left + right; the side's parity, which equals that sum's, restores it
      for (std::size_t i = 0; i < first.size(); ++i) {
        const std::uint64_t side = as_bits(second[i]);
        // Worked example: left 5 and right 2 were sent as mid 3 and side 3, so sum = 6 + 1 = 7,
        // left = (7 + 3) >> 1 = 5 and right = (7 - 3) >> 1 = 2.
        const std::uint64_t sum = (as_bits(first[i]) << 1) + (side & 1);
        first[i] = as_sample(sum + side) >> 1;
        second[i] = as_sample(sum - side) >> 1;
      }
      break;
    case StereoMode::left_right:
      break;
  }
}

void decode_stereo(BitReader& reader, unsigned bits, std::size_t frames, ChannelSamples& out) {
  const auto mode = static_cast<StereoMode>(reader.read(2));
  // The side channel (left minus right) needs one bit more than the input. It is the first
  // subframe for side_right and the second for left_side and mid_side.
  const unsigned first_width = mode == StereoMode::side_right ? bits + 1 : bits;
  const unsigned second_width = mode == StereoMode::left_right || mode == StereoMode::side_right ? bits : bits + 1;
  nac_decode_subframe(reader, first_width, frames, out[0]);
  nac_decode_subframe(reader, second_width, frames, out[1]);
  restore_stereo(mode, out);
}

}  // namespace

void nac_decode_block_into(std::span<const std::uint8_t> block, unsigned channels, unsigned bits_per_sample,
                           std::size_t frames, ChannelSamples& out) {
  out.resize(channels);
  BitReader reader(block);
  try {
    // Only exactly two channels are stereo-coded; any other count is decoded channel by channel at
    // the full width.
    if (channels == 2) return decode_stereo(reader, bits_per_sample, frames, out);
    for (unsigned channel = 0; channel < channels; ++channel) {
      nac_decode_subframe(reader, bits_per_sample, frames, out[channel]);
    }
  } catch (const BitReaderTruncated& truncated) {
    throw AudioBlockError(truncated.what());
  }
}

ChannelSamples nac_decode_block(std::span<const std::uint8_t> block, unsigned channels, unsigned bits_per_sample,
                                std::size_t frames) {
  ChannelSamples result;
  nac_decode_block_into(block, channels, bits_per_sample, frames, result);
  return result;
}

}  // namespace dorvex
