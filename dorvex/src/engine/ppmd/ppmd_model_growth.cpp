/*
 * Grows the PPMd context tree after each coded symbol, and calls restart() whenever the heap, the
 * text area or a symbol lookup fails. update_model first raises the symbol's count in the suffix
 * of min_context. It then either builds the missing higher contexts with create_successors or,
 * when the found state has no successor yet, walks down the suffixes with reduce_order. Finally it
 * adds the symbol as a new state to every context from max_context_ down to min_context. Successor
 * references below units_start point into the text area of raw symbols rather than at contexts,
 * and create_successors turns such references into chains of one-symbol contexts; both helpers
 * return nullptr to ask for a restart.
 */
#include "engine/ppmd/ppmd_model.h"

#include <algorithm>
#include <iterator>

namespace dorvex::ppmd {

// Walks c's suffixes, collecting states whose successor is still up_branch, a text position; skip
// leaves found_state out, and s1, when given, stands for the first suffix's state so it is not
// searched for again.
Context* Model::create_successors(bool skip, State* s1, Context* c) {
  const std::uint32_t up_branch = found_state->successor();
  const std::uint8_t symbol = found_state->symbol;
  State* pending[kPpmdMaxOrder + 1];
  unsigned num_pending = 0;
  if (!skip) pending[num_pending++] = found_state;

  while (c->suffix != 0) {
    c = suffix(c);
    State* s;
    if (s1 != nullptr) {
      s = s1;
      s1 = nullptr;
    } else if (c->num_stats != 0) {
      s = find_symbol(c, symbol);
      if (s == nullptr) return nullptr;
      if (s->freq < kMaxFreq - 9) {
        ++s->freq;
        ++c->summ_freq;
      }
    } else {
      s = c->one_state();
      s->freq = static_cast<std::uint8_t>(s->freq + ((suffix(c)->num_stats == 0) & (s->freq < 24)));
    }
    const std::uint32_t successor = s->successor();
    // A successor other than up_branch is a context that already exists: new contexts hang below
    // it, or it is the answer when nothing is pending.
    if (successor != up_branch) {
      c = context(successor);
      if (num_pending == 0) return c;
      break;
    }
    // More pending states than the array holds cannot be chained, so nullptr makes the caller
    // restart.
    if (num_pending == std::size(pending)) return nullptr;
    pending[num_pending++] = s;
  }
  if (num_pending == 0) return c;

  // Every new context gets one state: the text byte at up_branch, pointing one byte further on, so
  // a later visit can extend the chain.
  State up_state;
  up_state.symbol = *heap_.at(up_branch);
  up_state.set_successor(up_branch + 1);
  const auto flags = static_cast<std::uint8_t>((high_symbol_flag(symbol) != 0 ? kFlagHighPrevious : 0) +
                                               high_symbol_flag(up_state.symbol));
  if (c->num_stats == 0) {
    up_state.freq = c->one_state()->freq;
  } else {
    const State* s = find_symbol(c, up_state.symbol);
    if (s == nullptr) return nullptr;
    // The new count follows the symbol's share of c, with cf its count less one and s0 the rest of
    // summ_freq. For cf = 2, s0 = 20 the first branch gives 1 + 0 = 1; for cf = 30, s0 = 10 the
    // second gives 1 + 47 / 10 = 5. max keeps s0 = 0 from dividing by zero.
    const std::uint32_t cf = s->freq - 1u;
    const std::uint32_t s0 = c->summ_freq - c->num_stats - cf;
    up_state.freq = static_cast<std::uint8_t>(
        1 + (2 * cf <= s0 ? (5 * cf > s0) : (cf + 2 * s0 - 3) / std::max<std::uint32_t>(s0, 1)));
  }

  // Pending states are popped shortest context first, so each new context becomes the suffix of
  // the next, and the longest is returned.
  do {
    auto* child = static_cast<Context*>(heap_.alloc_context());
    if (child == nullptr) return nullptr;
    child->num_stats = 0;
    child->flags = flags;
    copy_state(child->one_state(), &up_state);
    child->suffix = heap_.ref(c);
    pending[--num_pending]->set_successor(heap_.ref(child));
    c = child;
  } while (num_pending != 0);
  return c;
}

// Points the found state, and each suffix state that also lacks a successor, at the current text
// position, counting each step in order_fall. It stops at a state that has a successor, or returns
// the root when it reaches it.
Context* Model::reduce_order(State* s1, Context* c) {
  const Context* const start = c;
  const std::uint32_t up_branch = heap_.ref(heap_.text);
  const std::uint8_t symbol = found_state->symbol;
  State* s = nullptr;
  found_state->set_successor(up_branch);
  ++order_fall;

  for (;;) {
    if (s1 != nullptr) {
      c = suffix(c);
      s = s1;
      s1 = nullptr;
    } else {
      if (c->suffix == 0) return c;
      c = suffix(c);
      if (c->num_stats != 0) {
        s = find_symbol(c, symbol);
        if (s == nullptr) return nullptr;
        if (s->freq < kMaxFreq - 9) {
          s->freq = static_cast<std::uint8_t>(s->freq + 2);
          c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + 2);
        }
      } else {
        s = c->one_state();
        s->freq = static_cast<std::uint8_t>(s->freq + (s->freq < 32));
      }
    }
    if (s->successor() != 0) break;
    s->set_successor(up_branch);
    ++order_fall;
  }

  // A successor at or below up_branch still lies in the text, so contexts are built for it with s
  // standing in as found_state; 0 is stored on failure so the check below returns nullptr.
  if (s->successor() <= up_branch) {
    State* const found = found_state;
    found_state = s;
    Context* successor = create_successors(false, nullptr, c);
    s->set_successor(successor != nullptr ? heap_.ref(successor) : 0);
    found_state = found;
  }
  // After a single step down from the deepest context, the found state points straight at the
  // suffix's successor, and the text byte update_model just wrote is taken back.
  if (order_fall == 1 && start == max_context_) {
    found_state->set_successor(s->successor());
    --heap_.text;
  }
  if (s->successor() == 0) return nullptr;
  return context(s->successor());
}

void Model::update_model() {
  State* const found = found_state;
  std::uint32_t found_successor = found->successor();
  const unsigned found_freq = found->freq;
  const std::uint8_t found_symbol = found->symbol;
  State* s = nullptr;

  // Rarer symbols also gain count in the suffix context; s then goes on as s1 so the successor
  // builders need not search for it again.
  if (found_freq < kMaxFreq / 4 && min_context->suffix != 0) {
    Context* c = suffix(min_context);
    if (c->num_stats == 0) {
      s = c->one_state();
      if (s->freq < 32) ++s->freq;
    } else {
      s = stats(c);
      if (s->symbol != found_symbol) {
        s = find_symbol(c, found_symbol);
        if (s == nullptr) return restart();
        // s cannot be the first entry, whose symbol was checked above, so s[-1] exists; moving it
        // forward keeps frequent symbols near the front.
        if (s[0].freq >= s[-1].freq) {
          swap_states(&s[0], &s[-1]);
          --s;
        }
      }
      if (s->freq < kMaxFreq - 9) {
        s->freq = static_cast<std::uint8_t>(s->freq + 2);
        c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + 2);
      }
    }
  }

  // At full order with a known successor, only higher contexts are built: found is re-pointed at
  // the longest of them, which becomes max_context_, and no state is added anywhere.
  if (order_fall == 0 && found_successor != 0) {
    Context* successor = create_successors(true, s, min_context);
    if (successor == nullptr) return restart();
    found->set_successor(heap_.ref(successor));
    max_context_ = successor;
    return;
  }

  *heap_.text++ = found_symbol;
  std::uint32_t successor = heap_.ref(heap_.text);
  // Text and context units share the heap, so text reaching units_start means memory is exhausted.
  if (heap_.text >= heap_.units_start) return restart();

  if (found_successor == 0) {
    Context* reduced = reduce_order(s, min_context);
    if (reduced == nullptr) return restart();
    found_successor = heap_.ref(reduced);
  } else if (heap_.at(found_successor) < heap_.units_start) {
    Context* created = create_successors(false, s, min_context);
    if (created == nullptr) return restart();
    found_successor = heap_.ref(created);
  }

  if (--order_fall == 0) {
    successor = found_successor;
    heap_.text -= (max_context_ != min_context);
  }

  const unsigned num_stats = min_context->num_stats;
  const unsigned s0 = min_context->summ_freq - num_stats - found_freq;
  const std::uint8_t flag = high_symbol_flag(found_symbol);

  for (Context* c = max_context_; c != min_context; c = suffix(c)) {
    const unsigned ns1 = c->num_stats;
    if (ns1 != 0) {
      // Two six-byte states fill a twelve-byte unit, so an odd ns1 leaves no room. With ns1 = 3,
      // four states fill two units, and a fifth needs a third unless index_of puts 2 and 3 units
      // in the same size class. The old block goes back to its free list.
      if ((ns1 & 1) != 0) {
        const unsigned old_units = (ns1 + 1) >> 1;
        const unsigned index = heap_.index_of(old_units);
        if (index != heap_.index_of(old_units + 1)) {
          void* grown = heap_.alloc_units(index + 1);
          if (grown == nullptr) return restart();
          void* old = stats(c);
          std::memcpy(grown, old, std::size_t{old_units} * kUnitSize);
          heap_.insert_node(old, index);
          c->stats = heap_.ref(grown);
        }
      }
      c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + (3 * ns1 + 1 < num_stats));
    } else {
      // A one-symbol context moves its state out to a one-unit array: its count is doubled, capped
      // at kMaxFreq - 4, and init_esc_ seeds the escape share of summ_freq.
      auto* list = static_cast<State*>(heap_.alloc_units(0));
      if (list == nullptr) return restart();
      copy_state(list, c->one_state());
      c->stats = heap_.ref(list);
      list->freq = list->freq < kMaxFreq / 4 - 1 ? static_cast<std::uint8_t>(list->freq << 1)
                                                  : static_cast<std::uint8_t>(kMaxFreq - 4);
      c->summ_freq = static_cast<std::uint16_t>(list->freq + init_esc_ + (num_stats > 2));
    }
    // With found_freq = 2, summ_freq = 10 and s0 = 20, cf = 64 and sf = 30. Since 64 < 180, the
    // new count is 1 + 1 + 0 = 2 and summ_freq grows by 4; larger shares give 4 to 7 and add that
    // much.
    std::uint32_t cf = 2 * found_freq * (c->summ_freq + 6u);
    const std::uint32_t sf = s0 + c->summ_freq;
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + 4);
    } else {
      cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
      c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + cf);
    }
    // The new state goes into the slot after the last one, which the growth above made room for.
    State* added = stats(c) + ns1 + 1;
    added->set_successor(successor);
    added->symbol = found_symbol;
    added->freq = static_cast<std::uint8_t>(cf);
    c->flags |= flag;
    c->num_stats = static_cast<std::uint8_t>(ns1 + 1);
  }
  // The found successor becomes both the deepest and the current context for the next symbol.
  max_context_ = min_context = context(found_successor);
}

}  // namespace dorvex::ppmd
