#include "fsops/folding_sources.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <stdexcept>

#include "fsops/unicode_text.h"

namespace qv {

FoldingSources::FoldingSources() {
  UErrorCode status = U_ZERO_ERROR;
  // Changes-when-casefolded looks at a character's canonical decomposition, which leaves out a few that folding
  // changes (U+1FBE decomposes to the ι it folds to); every one of them is a cased character.
  icu::UnicodeSet changed;
  changed.applyIntPropertyValue(UCHAR_CHANGES_WHEN_CASEFOLDED, 1, status);
  icu::UnicodeSet cased;
  cased.applyIntPropertyValue(UCHAR_CASED, 1, status);
  changed.addAll(cased);
  if (U_FAILURE(status)) throw std::runtime_error("the case data of ICU is missing");
  for (int32_t range = 0; range < changed.getRangeCount(); ++range) {
    for (UChar32 code = changed.getRangeStart(range); code <= changed.getRangeEnd(range); ++code) {
      const char32_t c = static_cast<char32_t>(code);
      if (const char32_t folded = fold_case(c); folded != c) changed_.emplace_back(folded, c);
    }
  }
  std::sort(changed_.begin(), changed_.end());
}

std::vector<std::string> FoldingSources::of(char32_t folded) const {
  std::vector<char32_t> sources;
  if (fold_case(folded) == folded) sources.push_back(folded);
  const auto [first, last] = std::equal_range(changed_.begin(), changed_.end(), std::pair{folded, char32_t{0}},
                                              [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto it = first; it != last; ++it) sources.push_back(it->second);
  std::sort(sources.begin(), sources.end());
  std::vector<std::string> spellings;
  for (const char32_t c : sources) spellings.push_back(utf8_of(c));
  return spellings;
}

}  // namespace qv
