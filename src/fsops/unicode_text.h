// Unicode helpers of search and link checks: full lower-casing (ICU, root locale), case folding and white space.
// Invalid UTF-8 is read with every bad sequence as U+FFFD. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Tab, line feed, vertical tab, form feed, carriage return, blank, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t c);

// The characters (code points) of a UTF-8 text, and the UTF-8 of one character.
std::u32string utf8_chars(std::string_view utf8);
std::string utf8_of(char32_t c);

// Full Unicode lower-casing, as characters.
std::u32string lower_case_chars(std::string_view utf8);
std::u32string lower_case_chars(std::u32string_view chars);

// Unicode's simple case folding (ICU, default options), one character for one, whatever its neighbours: σ, ς and Σ
// fold to σ, µ to μ, ſ to s, the Kelvin sign to k; ß stays ß and İ stays İ. What grep -i and ripgrep match by.
char32_t fold_case(char32_t c);
std::string fold_case_utf8(std::string_view utf8);

}  // namespace qv
