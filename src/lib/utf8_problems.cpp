/*
 * Walks a text one sequence at a time: sequence_width reads the needed length off the lead byte,
 * problem_at checks the bytes that follow it, and first_utf8_problem stops at the first sequence
 * that fails. lossy_utf8 calls first_utf8_problem again on whatever follows each problem, so every
 * search starts at a sequence boundary.
 */
#include "lib/utf8_problems.h"

#include <cstdint>

namespace qv {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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

// Leads 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and 0xF5 and above give 0,
// which problem_at reports as an invalid sequence of one byte.
std::size_t sequence_width(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The size of the valid sequence at `at`, or the problem there.
std::optional<Utf8Problem> problem_at(std::string_view text, std::size_t at, std::size_t& width) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  width = sequence_width(byte(0));
  if (width == 0) return Utf8Problem{at, 1};
  // The text's end is checked before each byte's fit. A lead of E2 and then 82 at the end gives
  // {at, 0}. A lead of E0 and then 41 gives {at, 1}, because the invalid size counts the bytes
  // before the one that failed.
  for (std::size_t k = 1; k < width; ++k) {
    if (at + k >= text.size()) return Utf8Problem{at, 0};
    const bool fits = k == 1 ? second_byte_fits(byte(0), byte(1)) : continuation(byte(k));
    if (!fits) return Utf8Problem{at, k};
  }
  return std::nullopt;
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

std::string utf8_problem_text(const Utf8Problem& problem) {
  if (problem.invalid_size == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(problem.valid_up_to);
  return "invalid utf-8 sequence of " + std::to_string(problem.invalid_size) + " bytes from index " +
         std::to_string(problem.valid_up_to);
}

std::string lossy_utf8(std::string_view text) {
  std::string out;
  while (auto problem = first_utf8_problem(text)) {
    out += text.substr(0, problem->valid_up_to);
    out += kReplacement;
    // The text only ends inside a sequence at its last bytes, so one replacement stands for all of
    // them.
    if (problem->invalid_size == 0) return out;
    text.remove_prefix(problem->valid_up_to + problem->invalid_size);
  }
  out += text;
  return out;
}

}  // namespace qv
