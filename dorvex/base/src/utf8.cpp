#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dorvex {
namespace {

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte narrows for E0, ED, F0 and F4 to rule out overlong forms,
// surrogates and code points above U+10FFFF.
bool second_byte_fits(std::uint8_t lead, std::uint8_t second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return continuation(second);
  }
}

// The bytes of the sequence a lead byte starts; 0 for a byte that starts none.
std::size_t sequence_width(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The width of the valid sequence at `at`, or the problem there.
std::optional<Utf8Problem> problem_at(std::string_view text, std::size_t at, std::size_t& width) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  width = sequence_width(byte(0));
  if (width == 0) return Utf8Problem{at, 1};
  for (std::size_t k = 1; k < width; ++k) {
    if (at + k >= text.size()) return Utf8Problem{at, 0};
    const bool fits = k == 1 ? second_byte_fits(byte(0), byte(1)) : continuation(byte(k));
    if (!fits) return Utf8Problem{at, k};
  }
  return std::nullopt;
}

// The scalar value of the sequence at the start of valid, non-empty UTF-8, and its width.
char32_t decode_valid(std::string_view text, std::size_t& width) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  width = sequence_width(lead);
  constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = lead & kLeadBits[width];
  for (std::size_t k = 1; k < width; ++k) value = (value << 6) | (static_cast<std::uint8_t>(text[k]) & 0x3F);
  return value;
}

constexpr std::array<char32_t, 14> kSpaceCodePoints = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                                       0xA0,   0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_unicode_space(char32_t c) {
  if (c >= 0x2000 && c <= 0x200A) return true;
  return std::find(kSpaceCodePoints.begin(), kSpaceCodePoints.end(), c) != kSpaceCodePoints.end();
}

// The width of the scalar value that ends at text.size().
std::size_t last_width(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && continuation(static_cast<std::uint8_t>(text[start]))) --start;
  return text.size() - start;
}

}  // namespace

std::optional<Utf8Problem> first_utf8_problem(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t width = 0;
    if (auto problem = problem_at(text, at, width)) return problem;
    at += width;
  }
  return std::nullopt;
}

std::size_t count_scalar_values(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !continuation(static_cast<std::uint8_t>(c)); }));
}

std::string_view trim_unicode_space(std::string_view text) {
  if (!is_valid_utf8(text)) return text;
  std::size_t width = 0;
  while (!text.empty() && is_unicode_space(decode_valid(text, width))) text.remove_prefix(width);
  while (!text.empty()) {
    const std::string_view last = text.substr(text.size() - last_width(text));
    if (!is_unicode_space(decode_valid(last, width))) break;
    text.remove_suffix(width);
  }
  return text;
}

}  // namespace dorvex
