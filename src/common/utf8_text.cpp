#include "common/utf8_text.h"

namespace qv {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string utf8_problem_text(const dorvex::Utf8Problem& problem) {
  if (problem.invalid_size == 0) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(problem.valid_up_to);
  }
  return "invalid utf-8 sequence of " + std::to_string(problem.invalid_size) + " bytes from index " +
         std::to_string(problem.valid_up_to);
}

std::string lossy_utf8(std::string_view text) {
  std::string out;
  while (auto problem = dorvex::first_utf8_problem(text)) {
    out += text.substr(0, problem->valid_up_to);
    out += kReplacement;
    if (problem->invalid_size == 0) return out;
    text.remove_prefix(problem->valid_up_to + problem->invalid_size);
  }
  out += text;
  return out;
}

}  // namespace qv
