// The inverse of case folding (fold_case): for a folded character, every character that folds to it. A search
// needs it to look for every spelling of a folded needle in raw bytes (σ, ς and Σ; k, K and the Kelvin sign).
// Immutable after construction; thread-safe to share.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv {

class FoldingSources {
 public:
  FoldingSources();  // from ICU's case data, in well under a millisecond

  // The UTF-8 of every character that folds to `folded` (itself included), in code point order.
  std::vector<std::string> of(char32_t folded) const;

 private:
  std::vector<std::pair<char32_t, char32_t>> changed_;  // (folded, from) for the characters folding changes, sorted
};

}  // namespace qv
