#include "fsops/needle_finder.h"

#include <algorithm>

#include "fsops/lowering_sources.h"
#include "fsops/unicode_text.h"

namespace qv {
namespace {

constexpr std::size_t kLongestSequence = 4;  // bytes of one UTF-8 sequence, whole or broken
constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A sequence never begins with a continuation byte, so decoding from a place that cuts none in two gives the
// characters that decoding the whole text gives there. Three continuation bytes in a row before a place mean
// that no sequence reaches across it.
std::size_t sequence_start_at_or_before(std::string_view text, std::size_t place) {
  for (std::size_t back = 0; back < kLongestSequence && back <= place; ++back) {
    const std::size_t at = place - back;
    if (at == 0 || at == text.size() || !is_continuation(text[at])) return at;
  }
  return place;
}

std::size_t sequence_end_at_or_after(std::string_view text, std::size_t place) {
  for (std::size_t ahead = 0; ahead < kLongestSequence - 1; ++ahead) {
    if (place + ahead >= text.size()) return text.size();
    if (!is_continuation(text[place + ahead])) return place + ahead;
  }
  return std::min(place + kLongestSequence - 1, text.size());
}

// The character of the needle with the fewest spellings, leaving out ASCII (found everywhere) and U+FFFD (which
// any broken sequence decodes to); none when there is no other.
std::optional<char32_t> rarest_spelled(const std::u32string& chars, const LoweringSources& sources) {
  std::optional<char32_t> best;
  std::size_t fewest = 0;
  for (const char32_t c : chars) {
    if (c < 0x80 || c == kReplacement) continue;
    const std::size_t count = sources.of(c).size();
    if (!best || count < fewest) {
      best = c;
      fewest = count;
    }
  }
  return best;
}

}  // namespace

NeedleFinder::NeedleFinder(std::string_view typed) : needle_(lower_case_utf8(typed)) {
  const LoweringSources sources;
  const std::u32string chars = utf8_chars(needle_);
  whole_text_at_spelling_ =
      std::any_of(chars.begin(), chars.end(), [&](char32_t c) { return sources.from_context(c); });
  std::vector<std::string> spellings;
  if (std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c < 0x80; })) {
    direct_ = FoldedPattern::caseless(needle_);
    // Characters beyond ASCII that lower-case to one of the needle's letters.
    for (const char32_t c : chars) {
      for (std::string& spelling : sources.of(c)) {
        if (spelling.size() > 1) spellings.push_back(std::move(spelling));
      }
    }
  } else if (const std::optional<char32_t> anchor = rarest_spelled(chars, sources)) {
    spellings = sources.of(*anchor);
  } else {
    whole_text_always_ = true;
  }
  std::sort(spellings.begin(), spellings.end());
  spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
  for (const std::string& spelling : spellings) spellings_.push_back(FoldedPattern::exact(spelling));
}

std::size_t NeedleFinder::settled(std::size_t size, bool complete) const {
  // A place's surroundings (holds_around) end at most this far past it.
  const std::size_t reach = kLongestSequence * needle_.size() + 2 * kLongestSequence;
  if (complete) return size;
  return size > reach ? size - reach : 0;
}

NeedleFinder::Verdict NeedleFinder::look(std::string_view text, std::size_t from, std::size_t until) const {
  if (whole_text_always_) return Verdict::kWholeText;
  if (from >= until) return Verdict::kNotYet;
  if (direct_ && direct_->find(text, from, until) != std::string_view::npos) return Verdict::kFound;
  for (const FoldedPattern& spelling : spellings_) {
    for (std::size_t place = spelling.find(text, from, until); place != std::string_view::npos;
         place = spelling.find(text, place + 1, until)) {
      if (whole_text_at_spelling_) return Verdict::kWholeText;
      if (holds_around(text, place, spelling.size())) return Verdict::kFound;
    }
  }
  return Verdict::kNotYet;
}

bool NeedleFinder::whole_text_holds(std::string_view text) const {
  return lower_case_utf8(text).find(needle_) != std::string::npos;
}

// A match through the character at `place` lowers at most needle_.size() characters on each side of it, each
// from one sequence; lower-casing depends on no neighbour here (whole_text_at_spelling_ is false).
bool NeedleFinder::holds_around(std::string_view text, std::size_t place, std::size_t length) const {
  const std::size_t reach = kLongestSequence * needle_.size();
  const std::size_t start = sequence_start_at_or_before(text, place > reach ? place - reach : 0);
  const std::size_t end = sequence_end_at_or_after(text, std::min(text.size(), place + length + reach));
  return whole_text_holds(text.substr(start, end - start));
}

}  // namespace qv
