/*
 * Mirrors the decoder: encodes each byte, and at the end kEndSymbol, through the same context
 * model and mask, so both sides visit the same contexts and update them in the same way. A symbol
 * is looked up in the current context. If it is not there, an escape is coded and the search moves
 * to shorter contexts, leaving out symbols already listed. finish() must be the last call.
 */
#include "engine/ppmd/ppmd_encoder.h"

#include "engine/ppmd/ppmd_coding.h"
#include "engine/ppmd/ppmd_model.h"

namespace dorvex {

using ppmd::Context;
using ppmd::See;
using ppmd::State;

PpmdEncoder::PpmdEncoder(const PpmdParams& params, PpmdOutput& output)
    : model_(ppmd::make_checked_model(params)), coder_(output) {}

PpmdEncoder::~PpmdEncoder() = default;

void PpmdEncoder::encode(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) encode_symbol(byte);
}

void PpmdEncoder::finish() {
  // kEndSymbol matches no byte, so it escapes through every context and returns when the suffix
  // chain ends.
  encode_symbol(ppmd::kEndSymbol);
  coder_.flush();
}

void PpmdEncoder::encode_symbol(int symbol) {
  ppmd::Model& model = *model_;
  Context* first = model.min_context;
  if (first->num_stats != 0) {
    State* s = model.stats(first);
    if (s->symbol == symbol) {
      // The first symbol takes the range 0..freq out of summ_freq.
      coder_.encode(0, s->freq, first->summ_freq);
      model.found_state = s;
      model.update_first();
      return;
    }
    model.prev_success = 0;
    std::uint32_t sum = s->freq;
    for (unsigned i = first->num_stats; i != 0; --i) {
      if ((++s)->symbol == symbol) {
        coder_.encode(sum, s->freq, first->summ_freq);
        model.found_state = s;
        model.update_later();
        return;
      }
      sum += s->freq;
    }
    // The escape takes what is left of summ_freq after every listed frequency.
    coder_.encode(sum, first->summ_freq - sum, first->summ_freq);
    mask_.start_round();
    const State* listed = model.stats(first);
    for (unsigned i = 0; i <= first->num_stats; ++i) mask_.exclude(listed[i].symbol);
  } else {
    std::uint16_t& probability = model.binary_probability();
    State* s = first->one_state();
    if (s->symbol == symbol) {
      coder_.encode_binary(0, probability, ppmd::kBinTotalBits);
      probability = ppmd::binary_probability_after_hit(probability);
      model.found_state = s;
      model.update_binary();
      return;
    }
    coder_.encode_binary(probability, ppmd::kBinScale - probability, ppmd::kBinTotalBits);
    probability = ppmd::binary_probability_after_escape(probability);
    model.escaped_binary(probability);
    mask_.start_round();
    mask_.exclude(s->symbol);
  }

  for (;;) {
    const unsigned num_masked = model.min_context->num_stats;
    do {
      ++model.order_fall;
      // The end of the suffix chain means the symbol was coded by escapes alone.
      if (model.min_context->suffix == 0) return;
      model.min_context = model.suffix(model.min_context);
    } while (model.min_context->num_stats == num_masked);

    std::uint32_t escape_freq;
    See* see = model.escape_estimate(num_masked, escape_freq);
    State* s = model.stats(model.min_context);
    const State* const end = s + model.min_context->num_stats + 1;
    std::uint32_t sum = 0;
    for (; s != end; ++s) {
      if (s->symbol == symbol) {
        const std::uint32_t low = sum;
        State* const found = s;
        // Once the symbol is found, the frequencies of the remaining open symbols are added, so
        // the total covers every open symbol plus the escape. Masked ones add 0 through open_freq.
        for (; s != end; ++s) sum += mask_.open_freq(s->symbol, s->freq);
        coder_.encode(low, found->freq, sum + escape_freq);
        see->update();
        model.found_state = found;
        model.update_after_escape();
        return;
      }
      sum += mask_.open_freq(s->symbol, s->freq);
      // Each symbol passed is excluded now, so that if this context escapes it stays out of the
      // shorter ones.
      mask_.exclude(s->symbol);
    }
    // The escape range lies after all open frequencies, matching what the decoder tests against
    // high.
    coder_.encode(sum, escape_freq, sum + escape_freq);
    see->summ = static_cast<std::uint16_t>(see->summ + sum + escape_freq);
  }
}

}  // namespace dorvex
