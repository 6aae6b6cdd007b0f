/*
 * Turns a UTF-8 problem into a message; zero invalid bytes means the text ended inside a sequence.
 */
#include "common/utf8_text.h"

namespace qv {

std::string utf8_problem_text(const dorvex::Utf8Problem& problem) {
  if (problem.invalid_size == 0) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(problem.valid_up_to);
  }
  return "invalid utf-8 sequence of " + std::to_string(problem.invalid_size) + " bytes from index " +
         std::to_string(problem.valid_up_to);
}

}  // namespace qv
