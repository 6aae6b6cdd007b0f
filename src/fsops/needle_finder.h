// Whether a file's text holds a search's needle, with the answer that decoding the whole text as UTF-8 (each bad
// sequence as U+FFFD), folding its case (fold_case) and looking for the folded needle would give, found the way a
// search tool finds it: on raw bytes, as they are read.
// Folding turns one character into one, whatever its neighbours, so each character of the needle has a fixed set
// of spellings, each a whole UTF-8 sequence. The finder looks for one run of the needle's characters, each byte
// masked so that it stands for every spelling of its character's length (a and A; σ, ς and Σ), and for every
// spelling of another length of a character of that run on its own (the Kelvin sign for k, ſ for s); each place
// found is checked against the whole needle, spelling by spelling. A needle holding U+FFFD, which any broken
// sequence decodes to, has the whole text folded instead. Immutable; thread-safe to share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fsops/folded_pattern.h"

namespace qv {

class NeedleFinder {
 public:
  explicit NeedleFinder(std::string_view typed);  // `typed` is not empty; it is folded here

  enum class Verdict { kFound, kNotYet, kWholeText };
  // How far a text of `size` bytes read so far can be judged: its places before the result. All of them when the
  // text is `complete`; else a few bytes short of its end, which a match found there may still need.
  std::size_t settled(std::size_t size, bool complete) const;
  // Looks at the places [from, until) of `text` (until from settled): kFound when a match begins there, kWholeText
  // when only the whole text can tell (whole_text_holds, once it is read), else kNotYet.
  Verdict look(std::string_view text, std::size_t from, std::size_t until) const;
  bool whole_text_holds(std::string_view text) const;

  const std::string& folded() const { return needle_; }

 private:
  // A pattern found where the spelling of one character of the needle begins.
  struct Anchor {
    FoldedPattern pattern;
    std::size_t char_index;
  };
  // Whether the needle is spelled in `text` with its character `char_index` beginning at `place`.
  bool spelled_at(std::string_view text, std::size_t place, std::size_t char_index) const;

  std::string needle_;                               // folded
  std::vector<std::vector<std::string>> spellings_;  // per character of the needle
  std::vector<Anchor> anchors_;                      // none: only the whole text can tell
};

}  // namespace qv
