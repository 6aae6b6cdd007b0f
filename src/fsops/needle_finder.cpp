#include "fsops/needle_finder.h"

#include <algorithm>

#include "fsops/folding_sources.h"
#include "fsops/unicode_text.h"

namespace qv {
namespace {

constexpr std::size_t kLongestSequence = 4;  // bytes of one UTF-8 sequence
constexpr char32_t kReplacement = 0xFFFD;

// One character of the needle as the finder looks for it: a masked byte pattern that stands for all its spellings of
// the folded character's length (and maybe for a few more byte strings, which the check of each place turns away),
// and its spellings of other lengths.
struct CharPattern {
  std::string bytes;
  std::string masks;
  std::vector<std::string> others;
};

CharPattern char_pattern(const std::string& own, const std::vector<std::string>& spellings) {
  CharPattern pattern{own, std::string(own.size(), '\0'), {}};
  for (const std::string& spelling : spellings) {
    if (spelling.size() != own.size()) {
      pattern.others.push_back(spelling);
      continue;
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
      pattern.masks[i] = static_cast<char>(pattern.masks[i] | (spelling[i] ^ own[i]));
    }
  }
  for (std::size_t i = 0; i < own.size(); ++i) pattern.bytes[i] = static_cast<char>(pattern.bytes[i] | pattern.masks[i]);
  return pattern;
}

// The run [first, last) of characters to look for: the fewest other spellings to look for on their own (each is one
// more scan of the text), then the most bytes (the fewer places to check). Every character has at least as many as
// the one with the fewest, so a run of more than one character ties with it only when that number is 0.
std::pair<std::size_t, std::size_t> run_to_look_for(const std::vector<CharPattern>& chars) {
  const auto fewest = std::min_element(chars.begin(), chars.end(), [](const CharPattern& a, const CharPattern& b) {
    return a.others.size() < b.others.size() || (a.others.size() == b.others.size() && a.bytes.size() > b.bytes.size());
  });
  const auto single = static_cast<std::size_t>(fewest - chars.begin());
  if (!fewest->others.empty()) return {single, single + 1};
  std::pair<std::size_t, std::size_t> best;
  std::size_t best_bytes = 0;
  std::size_t first = 0;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i == chars.size() || !chars[i].others.empty()) {
      if (bytes > best_bytes) {
        best = {first, i};
        best_bytes = bytes;
      }
      first = i + 1;
      bytes = 0;
    } else {
      bytes += chars[i].bytes.size();
    }
  }
  return best;
}

bool spelled_from(std::string_view text, std::size_t place, const std::string& spelling) {
  return place <= text.size() && text.size() - place >= spelling.size() && text.compare(place, spelling.size(), spelling) == 0;
}

}  // namespace

NeedleFinder::NeedleFinder(std::string_view typed) : needle_(fold_case_utf8(typed)) {
  const std::u32string chars = utf8_chars(needle_);
  if (std::find(chars.begin(), chars.end(), kReplacement) != chars.end()) return;
  const FoldingSources sources;
  std::vector<CharPattern> patterns;
  for (const char32_t c : chars) {
    spellings_.push_back(sources.of(c));
    patterns.push_back(char_pattern(utf8_of(c), spellings_.back()));
  }
  const auto [first, last] = run_to_look_for(patterns);
  std::string bytes;
  std::string masks;
  for (std::size_t i = first; i < last; ++i) {
    bytes += patterns[i].bytes;
    masks += patterns[i].masks;
    for (const std::string& other : patterns[i].others) anchors_.push_back({FoldedPattern::exact(other), i});
  }
  anchors_.insert(anchors_.begin(), {FoldedPattern::masked(std::move(bytes), std::move(masks)), first});
}

std::size_t NeedleFinder::settled(std::size_t size, bool complete) const {
  // A match reaches at most this far past the place where it is found.
  const std::size_t reach = kLongestSequence * spellings_.size();
  if (complete) return size;
  return size > reach ? size - reach : 0;
}

NeedleFinder::Verdict NeedleFinder::look(std::string_view text, std::size_t from, std::size_t until) const {
  if (anchors_.empty()) return Verdict::kWholeText;
  for (const Anchor& anchor : anchors_) {
    for (std::size_t place = anchor.pattern.find(text, from, until); place != std::string_view::npos;
         place = anchor.pattern.find(text, place + 1, until)) {
      if (spelled_at(text, place, anchor.char_index)) return Verdict::kFound;
    }
  }
  return Verdict::kNotYet;
}

bool NeedleFinder::whole_text_holds(std::string_view text) const {
  return fold_case_utf8(text).find(needle_) != std::string::npos;
}

// No spelling is the beginning or the end of another (UTF-8), so at most one fits at each step. A whole sequence
// that begins at a place decodes as itself, whatever bytes come before it.
bool NeedleFinder::spelled_at(std::string_view text, std::size_t place, std::size_t char_index) const {
  std::size_t end = place;
  for (std::size_t i = char_index; i < spellings_.size(); ++i) {
    const auto& spellings = spellings_[i];
    const auto fits = std::find_if(spellings.begin(), spellings.end(),
                                   [&](const std::string& spelling) { return spelled_from(text, end, spelling); });
    if (fits == spellings.end()) return false;
    end += fits->size();
  }
  std::size_t start = place;
  for (std::size_t i = char_index; i-- > 0;) {
    const auto& spellings = spellings_[i];
    const auto fits = std::find_if(spellings.begin(), spellings.end(), [&](const std::string& spelling) {
      return start >= spelling.size() && spelled_from(text, start - spelling.size(), spelling);
    });
    if (fits == spellings.end()) return false;
    start -= fits->size();
  }
  return true;
}

}  // namespace qv
