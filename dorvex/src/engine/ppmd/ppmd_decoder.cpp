/*
 * Decodes PPMd bytes one symbol at a time with a range decoder driven by the shared context model.
 * decode_symbol first tries the current context, either a frequency list or a single binary-coded
 * state. On an escape it walks suffix links to shorter contexts, and mask_ keeps symbols already
 * ruled out from being counted again. The model's update methods then move to the next context.
 * start() must run before decode(), and the end symbol is accepted only when the range decoder is
 * also at its stream end.
 */
#include "engine/ppmd/ppmd_decoder.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/ppmd/ppmd_coding.h"
#include "engine/ppmd/ppmd_model.h"

namespace dorvex {

using ppmd::Context;
using ppmd::See;
using ppmd::State;

namespace {

[[noreturn]] void damaged() { throw PpmdError("Error during PPMd decoding"); }
}  // namespace

PpmdDecoder::PpmdDecoder(const PpmdParams& params, PpmdInput& input)
    : model_(ppmd::make_checked_model(params)), coder_(input) {}

PpmdDecoder::~PpmdDecoder() = default;

void PpmdDecoder::start() {
  bool started;
  try {
    started = coder_.start();
  } catch (const std::exception& error) {
    throw PpmdError(std::string("Io error: ") + error.what());
  }
  if (!started) throw PpmdError("Could not initialize the range decoder");
  started_ = true;
}

std::size_t PpmdDecoder::decode(std::span<std::uint8_t> out) {
  if (!started_) throw std::logic_error("PPMd decoder used before start");
  std::size_t produced = 0;
  while (produced < out.size() && !finished_) {
    const int symbol = decode_symbol();
    if (symbol == ppmd::kEndSymbol) {
      // An end symbol with coder state left over can only come from damaged data.
      if (!coder_.at_stream_end()) damaged();
      finished_ = true;
    } else {
      out[produced++] = static_cast<std::uint8_t>(symbol);
    }
  }
  return produced;
}

int PpmdDecoder::decode_symbol() {
  ppmd::Model& model = *model_;
  Context* first = model.min_context;
  if (first->num_stats != 0) {
    State* s = model.stats(first);
    const std::uint32_t total = first->summ_freq;
    // summ_freq is the context's total: the symbol frequencies plus the range left for the escape.
    coder_.split(total);
    // The most probable symbol is the common case, and needs no division to recognise.
    if (coder_.within(s->freq)) {
      coder_.decode(0, s->freq);
      model.found_state = s;
      const int symbol = s->symbol;
      model.update_first();
      return symbol;
    }
    model.prev_success = 0;
    // count is the decoded position within total. The loop adds frequencies until the running
    // upper bound passes it. Example: frequencies 10, 6, 3, total 25, count 14: high goes 10, then
    // 16 > 14, so the second symbol is decoded with range 10..16.
    const std::uint32_t count = coder_.part(total);
    std::uint32_t high = s->freq;
    for (unsigned i = first->num_stats; i != 0; --i) {
      if ((high += (++s)->freq) > count) {
        coder_.decode(high - s->freq, s->freq);
        model.found_state = s;
        const int symbol = s->symbol;
        model.update_later();
        return symbol;
      }
    }
    // Between high and total lies the escape; a count at or beyond total cannot come from valid
    // data.
    if (count >= total) damaged();
    coder_.decode(high, total - high);
    mask_.start_round();
    const State* listed = model.stats(first);
    // All num_stats + 1 symbols of this context are ruled out for the shorter contexts.
    for (unsigned i = 0; i <= first->num_stats; ++i) mask_.exclude(listed[i].symbol);
  } else {
    std::uint16_t& probability = model.binary_probability();
    State* s = first->one_state();
    if (coder_.decode_binary(probability, ppmd::kBinTotalBits)) {
      probability = ppmd::binary_probability_after_hit(probability);
      model.found_state = s;
      const int symbol = s->symbol;
      model.update_binary();
      return symbol;
    }
    probability = ppmd::binary_probability_after_escape(probability);
    model.escaped_binary(probability);
    mask_.start_round();
    mask_.exclude(s->symbol);
  }

  // The open states of the current context in list order; 256 slots are enough for every byte
  // value.
  State* open_states[256];
  for (;;) {
    // Contexts with exactly as many symbols as are already masked are skipped without coding
    // anything, since they hold no open symbol.
    const unsigned num_masked = model.min_context->num_stats;
    do {
      ++model.order_fall;
      // Escaping out of the context with no suffix is the end-of-stream signal.
      if (model.min_context->suffix == 0) return ppmd::kEndSymbol;
      model.min_context = model.suffix(model.min_context);
    } while (model.min_context->num_stats == num_masked);

    // The masked symbols all occur here too, so exactly this many are still open.
    const unsigned open_count = model.min_context->num_stats - num_masked;
    unsigned found = 0;
    std::uint32_t high = 0;
    State* s = model.stats(model.min_context);
    // Stops once open_count states are found, summing their frequencies into high.
    for (const State* end = s + model.min_context->num_stats + 1; s != end && found != open_count; ++s) {
      if (mask_.is_open(s->symbol)) {
        high += s->freq;
        open_states[found++] = s;
      }
    }

    std::uint32_t escape_freq;
    // Gives the escape frequency for this context and the See entry to adjust afterwards.
    See* see = model.escape_estimate(num_masked, escape_freq);
    const std::uint32_t total = high + escape_freq;
    const std::uint32_t count = coder_.threshold(total);
    // Example: open frequencies 5, 3, 2 (high 10) and count 6: upper goes 5, then 8 > 6, so k is 1
    // and the range is 5..8.
    if (count < high) {
      unsigned k = 0;
      std::uint32_t upper = open_states[0]->freq;
      while (upper <= count) upper += open_states[++k]->freq;
      s = open_states[k];
      coder_.decode(upper - s->freq, s->freq);
      see->update();
      model.found_state = s;
      const int symbol = s->symbol;
      model.update_after_escape();
      return symbol;
    }
    if (count >= total) damaged();
    coder_.decode(high, total - high);
    // On an escape the See sum grows by the coded total, the same step the encoder takes, which
    // keeps both models equal.
    see->summ = static_cast<std::uint16_t>(see->summ + total);
    // Only the states collected here are newly excluded; the masked ones already are.
    for (unsigned k = 0; k < found; ++k) mask_.exclude(open_states[k]->symbol);
  }
}

}  // namespace dorvex
