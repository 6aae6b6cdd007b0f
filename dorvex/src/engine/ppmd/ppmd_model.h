// The context model of PPMd variant I with restart on exhausted memory: contexts up to the model order,
// symbol statistics, secondary escape estimation and the binary-context probabilities. The encoder and the
// decoder drive it symbol by symbol through the same calls, so both keep identical models. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/ppmd/ppmd_coding.h"
#include "engine/ppmd/ppmd_heap.h"
#include "engine/ppmd/ppmd_stream.h"

namespace dorvex::ppmd {

// Context flags: rescaled at least once; holds a symbol of 0x40 or above; follows such a symbol.
inline constexpr std::uint8_t kFlagRescaled = 0x04;
inline constexpr std::uint8_t kFlagHighSymbol = 0x08;
inline constexpr std::uint8_t kFlagHighPrevious = 0x10;
inline std::uint8_t high_symbol_flag(std::uint8_t symbol) { return symbol >= 0x40 ? kFlagHighSymbol : 0; }

// A binary context's frequency stops here, the last value whose size class still has a probability row.
inline constexpr std::uint8_t kMaxBinaryFreq = 196;

// A symbol of a context, six bytes in the heap. Byte fields only, so it may overlay any heap unit.
struct State {
  std::uint8_t symbol;
  std::uint8_t freq;
  std::uint8_t successor_bytes[4];

  std::uint32_t successor() const {
    std::uint32_t ref;
    std::memcpy(&ref, successor_bytes, 4);
    return ref;
  }
  void set_successor(std::uint32_t ref) { std::memcpy(successor_bytes, &ref, 4); }
};
static_assert(sizeof(State) == 6);

inline void copy_state(State* to, const State* from) { std::memcpy(to, from, sizeof(State)); }

inline void swap_states(State* a, State* b) {
  State held;
  copy_state(&held, a);
  copy_state(a, b);
  copy_state(b, &held);
}

// One heap unit. A context with one symbol keeps that symbol where summ_freq and stats would be.
struct Context {
  std::uint8_t num_stats;  // number of symbols minus one
  std::uint8_t flags;
  std::uint16_t summ_freq;
  std::uint32_t stats;
  std::uint32_t suffix;

  State* one_state() { return reinterpret_cast<State*>(&summ_freq); }
};
static_assert(sizeof(Context) == kUnitSize);

// Adaptive escape estimate for contexts with several symbols.
struct See {
  std::uint16_t summ;
  std::uint8_t shift;
  std::uint8_t count;

  void update() {
    if (shift < kPeriodBits && --count == 0) {
      summ = static_cast<std::uint16_t>(summ << 1);
      count = static_cast<std::uint8_t>(3 << shift++);
    }
  }
};

class Model {
 public:
  Model(unsigned max_order, std::uint32_t memory_size);
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  Context* context(std::uint32_t ref) const { return reinterpret_cast<Context*>(heap_.at(ref)); }
  State* stats(const Context* c) const { return reinterpret_cast<State*>(heap_.at(c->stats)); }
  Context* suffix(const Context* c) const { return context(c->suffix); }

  // Probability (of 1 << 14) that the current binary context's symbol follows.
  std::uint16_t& binary_probability() {
    Context* c = min_context;
    const unsigned row = size_class_[c->one_state()->freq - 1];
    const unsigned column =
        suffix_class_[suffix(c)->num_stats] + prev_success + c->flags + ((run_length_ >> 26) & 0x20);
    return bin_summ_[row][column];
  }
  // Escape estimate of the current context after num_masked + 1 symbols were masked by the one before.
  See* escape_estimate(unsigned num_masked, std::uint32_t& escape_freq);

  // Model updates after found_state was coded in min_context:
  void update_first();         // the most probable symbol of the first context tried
  void update_later();         // another symbol of the first context tried
  void update_after_escape();  // a symbol of a context reached by escapes
  void update_binary() {  // the symbol of a binary first context
    prefetch_successor();
    found_state->freq = static_cast<std::uint8_t>(found_state->freq + (found_state->freq < kMaxBinaryFreq));
    prev_success = 1;
    ++run_length_;
    next_context();
  }
  // A binary first context escaped with the given updated probability.
  void escaped_binary(std::uint16_t probability);

  Context* min_context = nullptr;
  State* found_state = nullptr;
  unsigned order_fall = 0;
  unsigned prev_success = 0;

 private:
  void restart();
  // The next context is usually the found symbol's successor; start loading it while the counts update.
  void prefetch_successor() const { __builtin_prefetch(heap_.at(found_state->successor())); }
  void next_context() {
    const std::uint32_t successor = found_state->successor();
    if (order_fall == 0 && heap_.at(successor) >= heap_.units_start) {
      min_context = max_context_ = context(successor);
    } else {
      update_model();
      min_context = max_context_;
    }
  }
  State* find_symbol(Context* c, std::uint8_t symbol) const;
  void rescale();
  // Context growth after a symbol, in ppmd_model_growth.cpp:
  void update_model();
  Context* create_successors(bool skip, State* s1, Context* c);
  Context* reduce_order(State* s1, Context* c);

  Heap heap_;
  unsigned max_order_;
  Context* max_context_ = nullptr;
  unsigned init_esc_ = 0;
  std::int32_t run_length_ = 0;
  std::int32_t init_run_length_ = 0;
  std::uint8_t size_class_[260];     // symbol count (and binary frequency) to estimate row
  std::uint8_t suffix_class_[256];   // suffix symbol count to binary column
  See dummy_see_{};
  See see_[24][32];
  std::uint16_t bin_summ_[25][64];
};

// A model for the given parameters; throws PpmdError "Wrong PPMd parameter" when they are out of range.
std::unique_ptr<Model> make_checked_model(const PpmdParams& params);

}  // namespace dorvex::ppmd
