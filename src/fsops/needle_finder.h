// Whether a file's text holds a search's needle, with the answer that decoding the whole text as UTF-8 (each bad
// sequence as U+FFFD), lower-casing it in full and looking for the lower-cased needle would give, found the way a
// search tool finds it: on raw bytes, as they are read.
// An ASCII needle is looked for directly, its letters in either case; only the few places that may hold another
// spelling of it ("K", the Kelvin sign, for "k") are decoded and lower-cased, with enough bytes around them to
// hold a match. Another needle is looked for by every spelling of one of its characters, each place checked the
// same way. A needle that may come from a character whose lower-casing depends on its neighbours (a Greek sigma),
// or that has no character to look for (only U+FFFD beside ASCII), has the whole text lower-cased instead, once
// a place may hold it. Immutable; thread-safe to share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fsops/folded_pattern.h"

namespace qv {

class NeedleFinder {
 public:
  explicit NeedleFinder(std::string_view typed);  // `typed` is not empty; it is lower-cased here

  enum class Verdict { kFound, kNotYet, kWholeText };
  // How far a text of `size` bytes read so far can be judged: its places before the result. All of them when the
  // text is `complete`; else a few bytes short of its end, which a match found there may still need.
  std::size_t settled(std::size_t size, bool complete) const;
  // Looks at the places [from, until) of `text` (until from settled): kFound when a match begins there, kWholeText
  // when only the whole text can tell (whole_text_holds, once it is read), else kNotYet.
  Verdict look(std::string_view text, std::size_t from, std::size_t until) const;
  bool whole_text_holds(std::string_view text) const;

  const std::string& lowered() const { return needle_; }

 private:
  bool holds_around(std::string_view text, std::size_t place, std::size_t length) const;

  std::string needle_;                      // lower-cased
  std::optional<FoldedPattern> direct_;     // an ASCII needle: a match as it stands
  std::vector<FoldedPattern> spellings_;    // what else may spell (part of) a match
  bool whole_text_at_spelling_ = false;     // a spelling found means lower-casing the whole text
  bool whole_text_always_ = false;          // nothing to look for in raw bytes
};

}  // namespace qv
