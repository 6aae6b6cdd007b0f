/*
 * Compiles a shell-style pattern into a token list and matches names against it by dynamic
 * programming over code points. Both the pattern and the name go through code_points, so invalid
 * bytes compare as themselves. compile turns "?", "*", "**" and bracket sets into tokens, and
 * matches runs the tokens from last to first over a table of name positions. wildcard_matches and
 * name_matches_pattern add the rules for user patterns: case folding, exact bytes for malformed
 * patterns, slash handling, last-component matching and folder prefixes.
 */
#include "util/wildcard.h"

#include <algorithm>
#include <cstdint>

namespace dorvex {
namespace {

using Token = WildcardPattern::Token;
using Kind = WildcardPattern::Token::Kind;

// Code points of a text; a byte that is not part of valid UTF-8 stands for itself in U+DC80..U+DCFF, so
// any byte string can be matched.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // Checks only the lead byte's form and the top bits of the continuation bytes. A lead of
    // 0x80..0xBF or 0xF8..0xFF gives length 0 and falls through to the byte escape.
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    if (valid) {
      out.push_back(value);
      i += length;
    } else {
      // lead is at least 0x80 here, so the escape lies in U+DC80..U+DCFF and never equals an ASCII
      // character.
      out.push_back(0xDC00 + lead);
      i += 1;
    }
  }
  return out;
}

char32_t fold(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }
char32_t unfold(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

std::vector<WildcardPattern::CharSpec> parse_set(std::u32string_view chars) {
  std::vector<WildcardPattern::CharSpec> set;
  std::size_t i = 0;
  while (i < chars.size()) {
    // A "-" between two characters makes a range; anywhere else it stands for itself. So "a-cx"
    // gives a..c and x, while "-a" and "a-" each give two single characters. A reversed range such
    // as "z-a" matches nothing.
    if (i + 3 <= chars.size() && chars[i + 1] == U'-') {
      set.push_back({chars[i], chars[i + 2]});
      i += 3;
    } else {
      set.push_back({chars[i], chars[i]});
      i += 1;
    }
  }
  return set;
}

bool in_set(const std::vector<WildcardPattern::CharSpec>& set, char32_t c, bool fold_case) {
  return std::any_of(set.begin(), set.end(), [&](const WildcardPattern::CharSpec& spec) {
    if (spec.first <= c && c <= spec.last) return true;
    if (!fold_case) return false;
    // With folding, the character, its lowercase and its uppercase are each tried. So [A-C] takes
    // "b", and [x] takes "X".
    const char32_t lower = fold(c), upper = unfold(c);
    return (spec.first <= lower && lower <= spec.last) || (spec.first <= upper && upper <= spec.last);
  });
}

bool token_takes(const Token& token, char32_t c, bool fold_case) {
  switch (token.kind) {
    case Kind::literal:
      return fold_case ? fold(token.literal) == fold(c) : token.literal == c;
    case Kind::any_char:
      return true;
    case Kind::within:
      return in_set(token.set, c, fold_case);
    case Kind::except:
      return !in_set(token.set, c, fold_case);
    case Kind::any_run:
    // The run tokens consume no single character here; matches handles them itself.
    case Kind::any_components:
      break;
  }
  return false;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  const std::u32string chars = code_points(pattern);
  WildcardPattern result;
  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (c == U'?') {
      result.tokens_.push_back({Kind::any_char, 0, {}});
      ++i;
    } else if (c == U'*') {
      const std::size_t start = i;
      while (i < chars.size() && chars[i] == U'*') ++i;
      const std::size_t count = i - start;
      if (count > 2) return std::nullopt;
      // A lone "*" becomes any_run, which per matches also runs across "/".
      if (count == 1) {
        result.tokens_.push_back({Kind::any_run, 0, {}});
        continue;
      }
      // "**" must be a whole component: a/**/b, **/a or a/**
      if (start != 0 && chars[start - 1] != U'/') return std::nullopt;
      if (i < chars.size()) {
        if (chars[i] != U'/') return std::nullopt;
        ++i;
      }
      if (result.tokens_.empty() || result.tokens_.back().kind != Kind::any_components) {
        result.tokens_.push_back({Kind::any_components, 0, {}});
      }
    } else if (c == U'[') {
      const bool negated = i + 1 < chars.size() && chars[i + 1] == U'!';
      // The first character of a set may be "]" itself, so the search for the end starts after it.
      const std::size_t set_start = i + (negated ? 2 : 1);
      // For "[]a]", set_start is 1, the search starts at 2 and finds the end at 3, giving the set
      // "]a". Both "[]" and "[!]" reach the end before the search and are refused.
      const std::size_t search_from = set_start + 1;
      if (search_from >= chars.size()) return std::nullopt;
      const std::size_t end = chars.find(U']', search_from);
      if (end == std::u32string::npos) return std::nullopt;
      result.tokens_.push_back({negated ? Kind::except : Kind::within, 0,
                                parse_set(std::u32string_view(chars).substr(set_start, end - set_start))});
      i = end + 1;
    } else {
      result.tokens_.push_back({Kind::literal, c, {}});
      ++i;
    }
  }
  return result;
}

bool WildcardPattern::matches(std::string_view name_text, bool fold_ascii_case) const {
  const std::u32string name = code_points(name_text);
  const std::size_t n = name.size();
  // next[j]: the tokens after the current one match name[j..]; filled from the last token backwards.
  std::vector<char> next(n + 1, 0);
  // With no tokens, only the empty name matches, because next[0] is set only when n is 0.
  next[n] = 1;
  // current is reused across tokens without clearing. Each round rewrites every slot from 0 to n,
  // so no stale value survives.
  std::vector<char> current(n + 1, 0);
  for (std::size_t t = tokens_.size(); t-- > 0;) {
    const Token& token = tokens_[t];
    const bool last = t + 1 == tokens_.size();
    char components_tail = 0;  // some run name[j..m) ending in "/" with next[m]
    // j runs downward, so current[j + 1] already holds this token's value when current[j] reads
    // it.
    for (std::size_t j = n + 1; j-- > 0;) {
      switch (token.kind) {
        case Kind::any_run:
          // A "*" matches empty here, or it takes name[j] and continues as the same "*" from j +
          // 1.
          current[j] = next[j] || (j < n && current[j + 1]);
          break;
        case Kind::any_components:
          // Once some "/" at or after j has a matching tail, the flag stays set for every smaller
          // j. The token thus takes any run ending in that "/". As the last token, it takes any
          // rest, empty included.
          if (j < n && name[j] == U'/' && next[j + 1]) components_tail = 1;
          current[j] = last || next[j] || components_tail;
          break;
        default:
          current[j] = j < n && token_takes(token, name[j], fold_ascii_case) && next[j + 1];
          break;
      }
    }
    std::swap(next, current);
  }
  // For "*.txt" on "a.txt", only next[1] is set after the four literals. The "*" round then
  // carries it to current[0] through current[1].
  return next[0] != 0;
}

bool wildcard_matches(std::string_view pattern, std::string_view name) {
  const std::optional<WildcardPattern> compiled = WildcardPattern::compile(pattern);
  // A malformed pattern compares byte for byte, without case folding.
  if (!compiled) return pattern == name;
  return compiled->matches(name, true);
}

bool names_equal_ignore_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // x | 0x20 maps an ASCII capital to its lowercase. The letter checks keep pairs such as
           // "@" and "`" apart, which differ only in that bit.
           return x == y || (is_ascii_letter(x) && is_ascii_letter(y) && (x | 0x20) == (y | 0x20));
         });
}

bool name_matches_pattern(std::string_view pattern_text, std::string_view name) {
  std::string pattern(pattern_text);
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  while (!pattern.empty() && pattern.back() == '/') pattern.pop_back();
  // A pattern made only of slashes or backslashes is emptied here and matches every name.
  if (pattern.empty()) return true;
  if (wildcard_matches(pattern, name)) return true;
  // Applies only to patterns without "/". For example, "a*" matches "docs/a.txt" through "a.txt".
  if (pattern.find('/') == std::string::npos) {
    const std::size_t slash = name.rfind('/');
    if (wildcard_matches(pattern, slash == std::string_view::npos ? name : name.substr(slash + 1))) return true;
  }
  // This rule compares the prefix literally, ignoring ASCII case. "Docs" takes "docs/a.txt"
  // because 10 > 5 and name[4] is "/". It does not take "docs/" itself, which is not longer than
  // 5.
  return name.size() > pattern.size() + 1 && name[pattern.size()] == '/' &&
         names_equal_ignore_case(name.substr(0, pattern.size()), pattern);
}

bool has_wildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

}  // namespace dorvex
