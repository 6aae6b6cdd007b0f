/*
 * Builds a reverse map of lower-casing from ICU's case data, for searches over raw text. The
 * constructor lowers every character ICU marks as changed by lower-casing twice, once alone and
 * once after a letter, and keeps those whose result differs either way. `of` then scans that list
 * for every source whose lowering holds a character, and `from_context` for a source whose two
 * lowerings differ.
 */
#include "fsops/lowering_sources.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <stdexcept>

#include "fsops/unicode_text.h"

namespace qv {
namespace {

std::string utf8_of(char32_t c) {
  std::string text;
  icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(text);
  return text;
}

bool holds(const std::u32string& text, char32_t c) { return text.find(c) != std::u32string::npos; }

}  // namespace

LoweringSources::LoweringSources() {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet changed;
  changed.applyIntPropertyValue(UCHAR_CHANGES_WHEN_LOWERCASED, 1, status);
  if (U_FAILURE(status)) throw std::runtime_error("the case data of ICU is missing");
  for (int32_t range = 0; range < changed.getRangeCount(); ++range) {
    for (UChar32 code = changed.getRangeStart(range); code <= changed.getRangeEnd(range); ++code) {
      const char32_t c = static_cast<char32_t>(code);
      std::u32string alone = lower_case_chars(std::u32string_view(&c, 1));
      // The "a" stands for a preceding letter; it lower-cases to itself, so dropping the first
      // character leaves only c's own lowering.
      const std::u32string word = {U'a', c};
      std::u32string after_letter = lower_case_chars(std::u32string_view(word)).substr(1);
      if (alone != std::u32string(1, c) || after_letter != std::u32string(1, c)) {
        changing_.push_back({c, std::move(alone), std::move(after_letter)});
      }
    }
  }
}

std::vector<std::string> LoweringSources::of(char32_t c) const {
  std::vector<std::string> sources;
  const bool changes = std::any_of(changing_.begin(), changing_.end(), [&](const Lowering& l) { return l.from == c; });
  // A character that lower-casing changes is no source of itself: of(U'k') gives "k", then "K" and
  // the Kelvin sign from the list, while "K" is left out of its own answer.
  if (!changes) sources.push_back(utf8_of(c));
  for (const Lowering& lowering : changing_) {
    if (holds(lowering.alone, c) || holds(lowering.after_letter, c)) sources.push_back(utf8_of(lowering.from));
  }
  return sources;
}

bool LoweringSources::from_context(char32_t c) const {
  return std::any_of(changing_.begin(), changing_.end(), [&](const Lowering& l) {
    return l.alone != l.after_letter && (holds(l.alone, c) || holds(l.after_letter, c));
  });
}

}  // namespace qv
