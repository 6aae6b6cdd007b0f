// Finding and describing the first invalid UTF-8 sequence of a text, and replacing invalid sequences.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct Utf8Problem {
  std::size_t valid_up_to;   // bytes before the problem
  std::size_t invalid_size;  // bytes of the invalid sequence; 0 when the text ends inside a sequence
};

// The first problem, or nullopt for valid UTF-8. Surrogates and overlong forms are invalid.
std::optional<Utf8Problem> first_utf8_problem(std::string_view text);

// "invalid utf-8 sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from index 3".
std::string utf8_problem_text(const Utf8Problem& problem);

// The text with every invalid sequence (its longest start that could still have been valid) shown as U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace qv
