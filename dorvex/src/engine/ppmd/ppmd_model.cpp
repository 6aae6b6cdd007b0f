/*
 * Holds the PPMd context tree and its adaptive statistics inside a Heap. The constructor builds
 * the size-class and suffix-class tables once. restart() rebuilds the order-0 context with all 256
 * bytes at frequency 1 and resets the binary and escape estimators. After the coder picks
 * found_state, the coder calls one of update_first, update_later, update_after_escape or
 * update_binary to raise frequencies and move to the next context. rescale halves a context's
 * frequencies when one passes kMaxFreq and drops symbols that fall to zero.
 */
#include "engine/ppmd/ppmd_model.h"

#include <algorithm>
#include <iterator>

namespace dorvex::ppmd {
namespace {

constexpr std::uint16_t kInitBinEscape[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

}  // namespace

std::unique_ptr<Model> make_checked_model(const PpmdParams& params) {
  // The parameters are checked before any model memory is allocated.
  if (!ppmd_params_valid(params)) throw PpmdError("Wrong PPMd parameter");
  return std::make_unique<Model>(params.order, params.memory_size);
}

Model::Model(unsigned max_order, std::uint32_t memory_size) : heap_(memory_size), max_order_(max_order) {
  unsigned i = 0;
  for (; i < 5; ++i) size_class_[i] = static_cast<std::uint8_t>(i);
  // After the first five entries, each class covers one entry more than the one before: 5 once, 6
  // twice, 7 three times, and so on.
  for (unsigned row = i, left = 1; i < std::size(size_class_); ++i) {
    size_class_[i] = static_cast<std::uint8_t>(row);
    if (--left == 0) left = ++row - 4;
  }
  suffix_class_[0] = 0;
  suffix_class_[1] = 2;
  std::fill(suffix_class_ + 2, suffix_class_ + 11, 4);
  std::fill(suffix_class_ + 11, std::end(suffix_class_), 6);
  dummy_see_.shift = kPeriodBits;
  dummy_see_.count = 64;
  restart();
}

void Model::restart() {
  heap_.restart();
  order_fall = max_order_;
  // Example: order 6 gives -(6) - 1 = -7; orders above 12 all give -13.
  run_length_ = init_run_length_ = -static_cast<std::int32_t>(std::min(max_order_, 12u)) - 1;
  prev_success = 0;

  // The root takes the top unit, and its 256 states fill 128 units at the bottom, two states per
  // unit.
  auto* root = static_cast<Context*>(heap_.take_top_unit());
  root->suffix = 0;
  root->num_stats = 255;
  root->flags = 0;
  // 257 is the 256 frequencies of 1 plus 1 for the escape.
  root->summ_freq = 256 + 1;
  auto* symbols = static_cast<State*>(heap_.take_low_units(256 / 2));
  root->stats = heap_.ref(symbols);
  for (unsigned symbol = 0; symbol < 256; ++symbol) {
    symbols[symbol].symbol = static_cast<std::uint8_t>(symbol);
    symbols[symbol].freq = 1;
    symbols[symbol].set_successor(0);
  }
  found_state = symbols;
  min_context = max_context_ = root;

  unsigned i = 0;
  // i is moved past the size_class_ entries equal to row, so each row divides the table by one
  // more than the last index of its class; row 0 uses 2.
  for (unsigned row = 0; row < std::size(bin_summ_); ++row) {
    while (size_class_[i] == row) ++i;
    for (unsigned k = 0; k < 8; ++k) {
      bin_summ_[row][k] = static_cast<std::uint16_t>(kBinScale - kInitBinEscape[k] / (i + 1));
    }
    for (unsigned k = 8; k < 64; k += 8) std::copy_n(bin_summ_[row], 8, bin_summ_[row] + k);
  }
  i = 0;
  for (unsigned row = 0; row < std::size(see_); ++row) {
    while (i + 3 < std::size(size_class_) && size_class_[i + 3] == row + 3) ++i;
    for (See& see : see_[row]) {
      see.shift = kPeriodBits - 4;
      see.summ = static_cast<std::uint16_t>((2 * i + 5) << see.shift);
      see.count = 7;
    }
  }
}

See* Model::escape_estimate(unsigned num_masked, std::uint32_t& escape_freq) {
  const Context* c = min_context;
  const unsigned num_stats = c->num_stats;
  // The full 256-symbol context uses a fixed escape frequency of 1 and the dummy entry instead of
  // a table entry.
  if (num_stats == 255) {
    escape_freq = 1;
    return &dummy_see_;
  }
  // The entry is picked by size class, plus 1 when summ_freq is large for the symbol count, plus 2
  // when this context is small next to its suffix, plus the context flags.
  See* see = see_[size_class_[num_stats + 2] - 3] + (c->summ_freq > 11 * (num_stats + 1)) +
             2 * (2 * num_stats < suffix(c)->num_stats + num_masked) + c->flags;
  // The estimate is summ >> shift and is taken out of summ at once. Example: summ 80 with shift 3
  // gives 10, leaving 70. A mean of 0 becomes 1, so the escape always keeps a range.
  const unsigned mean = see->summ >> see->shift;
  see->summ = static_cast<std::uint16_t>(see->summ - mean);
  escape_freq = mean + (mean == 0);
  return see;
}

void Model::update_first() {
  prefetch_successor();
  // Counts as a success when the first symbol holds at least half the total, e.g. frequency 60 of
  // 110.
  prev_success = 2 * found_state->freq >= min_context->summ_freq;
  run_length_ += static_cast<std::int32_t>(prev_success);
  min_context->summ_freq = static_cast<std::uint16_t>(min_context->summ_freq + 4);
  found_state->freq = static_cast<std::uint8_t>(found_state->freq + 4);
  if (found_state->freq > kMaxFreq) rescale();
  next_context();
}

void Model::update_later() {
  prefetch_successor();
  State* s = found_state;
  s->freq = static_cast<std::uint8_t>(s->freq + 4);
  min_context->summ_freq = static_cast<std::uint16_t>(min_context->summ_freq + 4);
  // One swap toward the front keeps the list in descending order after the increment.
  if (s[0].freq > s[-1].freq) {
    swap_states(&s[0], &s[-1]);
    found_state = --s;
    if (s->freq > kMaxFreq) rescale();
  }
  next_context();
}

void Model::update_after_escape() {
  min_context->summ_freq = static_cast<std::uint16_t>(min_context->summ_freq + 4);
  found_state->freq = static_cast<std::uint8_t>(found_state->freq + 4);
  if (found_state->freq > kMaxFreq) rescale();
  // After an escape the run resets and update_model records the symbol in the longer contexts, so
  // coding resumes from max_context_.
  run_length_ = init_run_length_;
  update_model();
  min_context = max_context_;
}

void Model::escaped_binary(std::uint16_t probability) {
  // probability is below 1 << 14, so probability >> 10 always indexes one of the 16 entries.
  init_esc_ = kExpEscape[probability >> 10];
  prev_success = 0;
}

State* Model::find_symbol(Context* c, std::uint8_t symbol) const {
  State* s = stats(c);
  for (const State* end = s + c->num_stats + 1; s != end; ++s) {
    if (s->symbol == symbol) return s;
  }
  return nullptr;
}

void Model::rescale() {
  Context* c = min_context;
  State* first = stats(c);
  State* s = found_state;
  // Moves the found state to the front, shifting the ones before it down by one.
  if (s != first) {
    State held;
    copy_state(&held, s);
    do {
      copy_state(s, s - 1);
    } while (--s != first);
    copy_state(s, &held);
  }
  // Starts as the total minus the top frequency; subtracting every other old frequency leaves the
  // old escape range.
  unsigned escape_freq = c->summ_freq - s->freq;
  s->freq = static_cast<std::uint8_t>(s->freq + 4);
  // The top order keeps rare symbols only while the model has not settled there.
  const unsigned adder = order_fall != 0;
  s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
  unsigned sum_freq = s->freq;

  unsigned i = c->num_stats;
  do {
    escape_freq -= (++s)->freq;
    s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
    sum_freq += s->freq;
    // Insertion sort step that keeps the halved frequencies in descending order.
    if (s[0].freq > s[-1].freq) {
      State* slot = s;
      State held;
      copy_state(&held, slot);
      do {
        copy_state(slot, slot - 1);
      } while (--slot != first && held.freq > slot[-1].freq);
      copy_state(slot, &held);
    }
  } while (--i != 0);

  // Sorted order puts any zero frequencies at the end; they are counted and their share goes to
  // the escape.
  if (s->freq == 0) {
    const unsigned old_num_stats = c->num_stats;
    do {
      ++i;
    } while ((--s)->freq == 0);
    escape_freq += i;
    c->num_stats = static_cast<std::uint8_t>(c->num_stats - i);
    if (c->num_stats == 0) {
      State held;
      copy_state(&held, first);
      // Scales the last state's frequency against the escape, capped at 41. Example: frequency 20
      // and escape 10 give (40 + 9) / 10 = 4.
      held.freq = static_cast<std::uint8_t>((2 * held.freq + escape_freq - 1) / escape_freq);
      if (held.freq > kMaxFreq / 3) held.freq = kMaxFreq / 3;
      heap_.insert_node(first, heap_.index_of((old_num_stats + 2) >> 1));
      c->flags = static_cast<std::uint8_t>((c->flags & kFlagHighPrevious) + high_symbol_flag(held.symbol));
      found_state = c->one_state();
      copy_state(found_state, &held);
      return;
    }
    const unsigned old_units = (old_num_stats + 2) >> 1;
    const unsigned new_units = (c->num_stats + 2) >> 1;
    if (old_units != new_units) c->stats = heap_.ref(heap_.shrink_units(first, old_units, new_units));
    std::uint8_t flags = c->flags & static_cast<std::uint8_t>(~kFlagHighSymbol);
    const State* kept = stats(c);
    for (unsigned n = 0; n <= c->num_stats; ++n) flags |= high_symbol_flag(kept[n].symbol);
    c->flags = flags;
  }
  // The escape is halved, rounding up, and added to the new symbol sum.
  c->summ_freq = static_cast<std::uint16_t>(sum_freq + escape_freq - (escape_freq >> 1));
  c->flags |= kFlagRescaled;
  found_state = stats(c);
}

}  // namespace dorvex::ppmd
