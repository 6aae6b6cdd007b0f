// UTF-8 checks for names, passwords and console answers.
#pragma once

#include <cstddef>
#include <string_view>

namespace dorvex {

bool is_valid_utf8(std::string_view text);

// The number of Unicode scalar values of valid UTF-8: the bytes that are not continuation bytes.
std::size_t count_scalar_values(std::string_view text);

// Removes Unicode white space at both ends of valid UTF-8.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace dorvex
