/*
 * Predicts the header of a dynamic block from the block's symbol counts, and records or reads back
 * the corrections that turn that prediction into the real header. Both directions build Huffman
 * lengths from SymbolCounts and correct HLIT and HDIST. They then walk the code-length runs over
 * the literal and distance lengths joined into one sequence, using RunPredictor. Last, they
 * predict the code-length code from the runs themselves and correct HCLEN and its lengths in
 * transmission order. predict_tree and repredict_tree must push and read the same kinds in the
 * same order.
 */
#include "tree_predictor.h"

#include <algorithm>
#include <span>
#include <vector>

#include "correction_exchange.h"
#include "deflate/deflate_constants.h"
#include "deflate/huffman_calc.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using Lengths = std::vector<std::uint8_t>;

// upper_bound finds the first base above the value; one step back is the last base not above it,
// the code whose range holds the value.
std::size_t length_code(std::uint32_t length) {
  return static_cast<std::size_t>(std::upper_bound(length_base.begin(), length_base.end(), length) -
                                  length_base.begin() - 1);
}

std::size_t distance_code(std::uint32_t distance) {
  return static_cast<std::size_t>(std::upper_bound(distance_base.begin(), distance_base.end(), distance) -
                                  distance_base.begin() - 1);
}

// Counts stop at 0xFFFF instead of wrapping round to a small value.
void saturating_increment(std::uint16_t& counter) {
  if (counter != 0xFFFF) ++counter;
}

// The prediction state of the runs: the lengths predicted for all n symbols, the index of the first length
// no run covers yet, and the predicted length where the previous run began.
class RunPredictor {
 public:
  explicit RunPredictor(Lengths lengths) : lengths_(std::move(lengths)) {}

  bool done() const { return next_ >= lengths_.size(); }
  std::size_t left() const { return lengths_.size() - next_; }
  std::uint8_t predicted_length() const { return lengths_[next_]; }

  // A nonzero length predicts 16 only when there is a previous run and the next three lengths
  // equal the length that run began with; otherwise it predicts 0.
  std::uint8_t predicted_code() const {
    const std::size_t n = lengths_.size();
    const std::size_t i = next_;
    if (lengths_[i] != 0) {
      const bool repeats = has_previous_ && i + 2 < n && lengths_[i] == previous_start_length_ &&
                           lengths_[i + 1] == previous_start_length_ && lengths_[i + 2] == previous_start_length_;
      return repeats ? 16 : 0;
    }
    // A lone final zero is sent as itself.
    if (n - i == 1) return 0;
    const std::size_t zeros = count_while(i, std::min<std::size_t>(n - i, 11), [](std::uint8_t l) { return l == 0; });
    // Zero runs of 11 or more predict 18, 3 to 10 predict 17, fewer predict 0: five zeros and then
    // a nonzero give 17.
    return zeros >= 11 ? 18 : zeros >= 3 ? 17 : 0;
  }

  // The predicted value of a real 16, 17 or 18 run starting here.
  std::uint32_t predicted_run_length(std::uint8_t code) const {
    const std::size_t n = lengths_.size();
    const std::size_t i = next_;
    if (code == 16) {
      std::uint32_t count = 3;
      // A 16 run predicts 3 and adds one for each further length at offsets 3 to 5 equal to the
      // one at i, so six equal lengths in a row predict 6.
      for (std::size_t j = 3; j <= 5 && i + j < n && lengths_[i + j] == lengths_[i]; ++j) ++count;
      return count;
    }
    const std::size_t span = code == 17 ? 10 : 138;
    const std::size_t shortest = code == 17 ? 3 : 11;
    const std::size_t m = std::min(n - i, span);
    // When too few positions are in reach (under 4 for 17, at most 11 for 18), the shortest legal
    // run is predicted.
    if (code == 17 ? m < 4 : m <= 11) return static_cast<std::uint32_t>(shortest);
    // The run ends at the first nonzero length from offset shortest onward, so a 17 with a nonzero
    // at i + 7 predicts 7; with none in reach it predicts m.
    for (std::size_t j = shortest; j < m; ++j) {
      if (lengths_[i + j] != 0) return static_cast<std::uint32_t>(j);
    }
    return static_cast<std::uint32_t>(m);
  }

  void cover(std::size_t count) {
    // The start length is kept for the 16 test of the next predicted_code.
    previous_start_length_ = lengths_[next_];
    has_previous_ = true;
    next_ += count;
  }

 private:
  template <class Predicate>
  std::size_t count_while(std::size_t from, std::size_t most, Predicate predicate) const {
    std::size_t count = 0;
    while (count < most && predicate(lengths_[from + count])) ++count;
    return count;
  }

  Lengths lengths_;
  std::size_t next_ = 0;
  bool has_previous_ = false;
  std::uint8_t previous_start_length_ = 0;
};

// A code-0 run is sent as the symbol equal to its length, 0 to 15; repeat runs are sent as 16, 17
// or 18.
std::size_t run_symbol(const CodeLengthRun& run) { return run.code == 0 ? run.value : run.code; }

Lengths predicted_code_length_code(const std::vector<CodeLengthRun>& runs) {
  std::array<std::uint16_t, code_length_symbols> counts{};
  // The counts come from the runs themselves, so repredict_tree can compute this only after every
  // run is read.
  for (const auto& run : runs) saturating_increment(counts[run_symbol(run)]);
  Lengths lengths = calc_huffman_bit_lengths(counts, max_code_length_code_bits);
  return lengths;
}

// The last transmission position with a nonzero predicted length decides HCLEN; positions from the number
// of predicted lengths on are not looked at.
std::int64_t predicted_hclen(const Lengths& lengths) {
  const auto u = static_cast<std::int64_t>(lengths.size());
  for (std::int64_t k = u - 1; k >= 4; --k) {
    const std::size_t symbol = code_length_order[static_cast<std::size_t>(k)];
    // If the last nonzero length from position 4 on sits at order position 9, HCLEN is 10.
    if (symbol < lengths.size() && lengths[symbol] != 0) return k + 1;
  }
  // With none nonzero from position 4 on, 4 is predicted, or u when fewer lengths exist.
  return std::min<std::int64_t>(u, 4);
}

// These are the Deflate repeat limits: 16 repeats 3 to 6 times, 17 sends 3 to 10 zeros, 18 sends
// 11 to 138.
bool run_value_in_range(std::uint8_t code, std::int64_t value) {
  switch (code) {
    case 16:
      return value >= 3 && value <= 6;
    case 17:
      return value >= 3 && value <= 10;
    default:
      return value >= 11 && value <= 138;
  }
}

bool valid_run_code(std::int64_t code) { return code == 0 || code == 16 || code == 17 || code == 18; }

}  // namespace

void SymbolCounts::count(const DeflateToken& token) {
  if (!token.is_reference()) {
    // A literal counts its byte as its symbol. A reference counts one length symbol, offset by
    // first_length_symbol, and one distance code.
    saturating_increment(literal_length_[token.literal_byte()]);
    return;
  }
  const DeflateTokenReference ref = token.as_reference();
  saturating_increment(literal_length_[first_length_symbol + length_code(ref.length())]);
  saturating_increment(distance_[distance_code(ref.dist)]);
}

void predict_tree(const SymbolCounts& counts, const DynamicHeader& real, CorrectionBuffer& buffer) {
  Lengths literal_length = calc_huffman_bit_lengths(counts.literal_length(), max_code_bits);
  // The predicted count is the size of the computed length vector.
  push_difference(buffer, CorrectionKind::LiteralCodeCount, real.num_literals,
                  static_cast<std::int64_t>(literal_length.size()));
  // Padding with zeros, or cutting, to the real HLIT predicts runs over exactly the lengths the
  // header sends.
  literal_length.resize(real.num_literals, 0);
  Lengths distance = calc_huffman_bit_lengths(counts.distance(), max_code_bits);
  push_difference(buffer, CorrectionKind::DistanceCodeCount, real.num_dist, static_cast<std::int64_t>(distance.size()));
  distance.resize(real.num_dist, 0);
  // Runs may cross from the literal lengths into the distance lengths, so both are walked as one
  // sequence.
  literal_length.insert(literal_length.end(), distance.begin(), distance.end());

  RunPredictor runs(std::move(literal_length));
  for (const auto& run : real.runs) {
    // More real runs than lengths left to cover throw InvalidDeflate.
    if (runs.done()) throw vellomar_error(ExitCode::InvalidDeflate, "Reconstruction failed");
    push_difference(buffer, CorrectionKind::RunCode, run.code, runs.predicted_code());
    if (run.code == 0) {
      push_difference(buffer, CorrectionKind::CodeLength, run.value, runs.predicted_length());
      runs.cover(1);
    } else {
      push_difference(buffer, CorrectionKind::RunLength, run.value, runs.predicted_run_length(run.code));
      // A repeat run covers run.value lengths, keeping the predictor aligned with the real header.
      runs.cover(run.value);
    }
  }

  Lengths code_length_code = predicted_code_length_code(real.runs);
  push_difference(buffer, CorrectionKind::CodeLengthCodeLength, real.num_code_lengths,
                  predicted_hclen(code_length_code));
  // Padding to code_length_symbols lets every transmission position be looked up.
  code_length_code.resize(code_length_symbols, 0);
  for (std::size_t k = 0; k < real.num_code_lengths; ++k) {
    const std::size_t symbol = code_length_order[k];
    push_difference(buffer, CorrectionKind::CodeLengthCodeLength, real.code_length_lengths[symbol],
                    code_length_code[symbol]);
  }
}

DynamicHeader repredict_tree(const SymbolCounts& counts, RangeDecoder& decoder) {
  DynamicHeader header;
  Lengths literal_length = calc_huffman_bit_lengths(counts.literal_length(), max_code_bits);
  const std::int64_t hlit =
      static_cast<std::int64_t>(literal_length.size()) + read_difference(decoder, CorrectionKind::LiteralCodeCount);
  // check_internal fails with InternalCheckFailure when damaged data puts HLIT outside
  // 257..literal_length_symbols.
  check_internal(hlit >= 257 && hlit <= literal_length_symbols, "HLIT out of range");
  literal_length.resize(static_cast<std::size_t>(hlit), 0);
  Lengths distance = calc_huffman_bit_lengths(counts.distance(), max_code_bits);
  const std::int64_t hdist =
      static_cast<std::int64_t>(distance.size()) + read_difference(decoder, CorrectionKind::DistanceCodeCount);
  check_internal(hdist >= 1 && hdist <= distance_symbols, "HDIST out of range");
  distance.resize(static_cast<std::size_t>(hdist), 0);
  header.num_literals = static_cast<std::uint16_t>(hlit);
  header.num_dist = static_cast<std::uint8_t>(hdist);
  literal_length.insert(literal_length.end(), distance.begin(), distance.end());

  RunPredictor runs(std::move(literal_length));
  // Runs are read until every length is covered; the cover check below keeps a run from reaching
  // past the end.
  while (!runs.done()) {
    const std::int64_t code = runs.predicted_code() + read_difference(decoder, CorrectionKind::RunCode);
    // A corrected code other than 0, 16, 17 or 18 throws RecompressFailed.
    if (!valid_run_code(code)) throw vellomar_error(ExitCode::RecompressFailed, "Reconstruction failed");
    CodeLengthRun run{static_cast<std::uint8_t>(code), 0};
    std::size_t covered = 1;
    if (code == 0) {
      const std::int64_t length = runs.predicted_length() + read_difference(decoder, CorrectionKind::CodeLength);
      check_internal(length >= 0 && length <= max_code_bits, "code length out of range");
      run.value = static_cast<std::uint8_t>(length);
    } else {
      const std::int64_t value =
          runs.predicted_run_length(run.code) + read_difference(decoder, CorrectionKind::RunLength);
      check_internal(run_value_in_range(run.code, value), "code-length run out of range");
      covered = static_cast<std::size_t>(value);
      check_internal(covered <= runs.left(), "code-length run beyond the code lengths");
      run.value = static_cast<std::uint8_t>(value);
    }
    header.runs.push_back(run);
    runs.cover(covered);
  }

  // Computed only now, from the runs just rebuilt, as predict_tree does from the real runs.
  Lengths code_length_code = predicted_code_length_code(header.runs);
  const std::int64_t hclen =
      predicted_hclen(code_length_code) + read_difference(decoder, CorrectionKind::CodeLengthCodeLength);
  check_internal(hclen >= 4 && hclen <= code_length_symbols, "HCLEN out of range");
  header.num_code_lengths = static_cast<std::uint8_t>(hclen);
  code_length_code.resize(code_length_symbols, 0);
  // Only the first HCLEN positions in code_length_order are read; the others stay 0.
  for (std::size_t k = 0; k < header.num_code_lengths; ++k) {
    const std::size_t symbol = code_length_order[k];
    const std::int64_t length =
        code_length_code[symbol] + read_difference(decoder, CorrectionKind::CodeLengthCodeLength);
    check_internal(length >= 0 && length <= max_code_length_code_bits, "code-length code length out of range");
    header.code_length_lengths[symbol] = static_cast<std::uint8_t>(length);
  }
  return header;
}

}  // namespace deflate_rebuild
