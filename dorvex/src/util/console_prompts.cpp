/*
 * Console questions: both functions read through read_raw_line, which turns a read error into no
 * answer, and check that the raw bytes are UTF-8 before using them. read_console_line returns the
 * line itself as SecretBytes and wipes one that fails the check. ask_overwrite repeats its
 * question until the trimmed, ASCII-lowercased reply matches a word in kAnswerWords.
 */
#include "util/console_prompts.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/utf8.h"
#include "dorvex/io_error.h"

namespace dorvex {
namespace {

struct AnswerWord {
  std::string_view word;
  OverwriteAnswer answer;
};

// Each answer has a letter and a full word; matching happens after lowercasing, so "YES" and
// "Skip" count too, while any other reply asks again.
constexpr std::array kAnswerWords = {
    AnswerWord{"y", OverwriteAnswer::yes},  AnswerWord{"yes", OverwriteAnswer::yes},
    AnswerWord{"n", OverwriteAnswer::no},   AnswerWord{"no", OverwriteAnswer::no},
    AnswerWord{"a", OverwriteAnswer::all},  AnswerWord{"all", OverwriteAnswer::all},
    AnswerWord{"s", OverwriteAnswer::skip_all}, AnswerWord{"skip", OverwriteAnswer::skip_all},
};

std::optional<SecretBytes> read_raw_line(Console& console) {
  try {
    return console.read_input_line();
  } catch (const IoError&) {
    return std::nullopt;  // a console that cannot be read gives no answer, like a closed one
  }
}

}  // namespace

std::optional<SecretBytes> read_console_line(Console& console) {
  std::optional<SecretBytes> line = read_raw_line(console);
  if (!line) return std::nullopt;
  if (!is_valid_utf8(secret_view(*line))) {
    wipe_secret(*line);
    return std::nullopt;
  }
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  return line;
}

std::optional<OverwriteAnswer> ask_overwrite(Console& console, std::string_view question) {
  if (!console.input_is_terminal()) return std::nullopt;
  for (;;) {
    console.write_error(std::string(question) + " [Y]es, [N]o, [A]ll, [S]kip all: ");
    const std::optional<SecretBytes> line = read_raw_line(console);
    if (!line || !is_valid_utf8(secret_view(*line))) return std::nullopt;
    std::string answer(trim_unicode_space(secret_view(*line)));
    // A bare Enter, or a reply that is only spaces, gives the default answer no.
    if (answer.empty()) return OverwriteAnswer::no;
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const AnswerWord& entry : kAnswerWords) {
      if (entry.word == answer) return entry.answer;
    }
  }
}

}  // namespace dorvex
