// The inverse of full lower-casing (lower_case_utf8: ICU, root locale): for a character of a lower-cased text,
// every character whose lower-casing yields it. A search needs it to look for all spellings of a lower-cased
// needle in raw bytes ("K", the Kelvin sign, lower-cases to "k"; "İ" to "i" and a combining dot).
// Immutable after construction; thread-safe to share.
#pragma once

#include <string>
#include <vector>

namespace qv {

class LoweringSources {
 public:
  LoweringSources();  // from ICU's case data, in about a millisecond

  // The UTF-8 of every character whose lower-casing holds `c`, `c` itself included when lower-casing keeps it.
  std::vector<std::string> of(char32_t c) const;
  // Whether `c` may come from a character whose lower-casing depends on its neighbours (a capital sigma becomes
  // a final sigma at the end of a word), so that lower-casing a part of a text may differ from the whole's.
  bool from_context(char32_t c) const;

 private:
  struct Lowering {
    char32_t from;
    std::u32string alone;         // the character on its own
    std::u32string after_letter;  // the character at the end of a word
  };
  std::vector<Lowering> changing_;  // the characters that lower-casing changes, in code point order
};

}  // namespace qv
