// The one UTF-8 validator of the archiver and the core, and the checks built on it for names, passwords
// and console answers. Surrogates, overlong forms and code points above U+10FFFF are invalid.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace dorvex {

struct Utf8Problem {
  std::size_t valid_up_to;   // bytes before the problem
  std::size_t invalid_size;  // bytes of the invalid sequence; 0 when the text ends inside a sequence
};

// The first problem, or nullopt for valid UTF-8. `invalid_size` is the longest start of a sequence that
// could still have been valid, so a caller that replaces it resumes where a new sequence may begin.
std::optional<Utf8Problem> first_utf8_problem(std::string_view text);

inline bool is_valid_utf8(std::string_view text) { return !first_utf8_problem(text).has_value(); }

// The number of Unicode scalar values of valid UTF-8: the bytes that are not continuation bytes.
std::size_t count_scalar_values(std::string_view text);

// Removes Unicode white space at both ends of valid UTF-8; any other text is returned unchanged.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace dorvex
