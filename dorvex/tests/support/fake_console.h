// A console for tests: scripted standard input and terminal answers, captured standard streams,
// a private environment.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "dorvex/console.h"
#include "dorvex/io_error.h"

namespace dorvex::testing {

class FakeConsole final : public Console {
 public:
  bool terminal = false;
  std::deque<std::string> input_lines;    // raw lines, line ends included
  std::deque<std::string> hidden_answers;  // answers to read_hidden, without line ends
  std::map<std::string, std::string> env;
  std::string error_text;
  std::string output_text;
  std::deque<std::string> hidden_prompts;

  bool input_is_terminal() override { return terminal; }
  void write_error(std::string_view text) override { error_text += text; }
  void write_output(std::string_view text) override { output_text += text; }
  std::optional<SecretBytes> read_input_line() override {
    if (input_lines.empty()) return std::nullopt;
    SecretBytes line = secret_from(input_lines.front());
    input_lines.pop_front();
    return line;
  }
  SecretBytes read_hidden(std::string_view prompt) override {
    hidden_prompts.emplace_back(prompt);
    if (hidden_answers.empty()) throw IoError(IoErrorKind::Other, "no terminal answer scripted");
    SecretBytes answer = secret_from(hidden_answers.front());
    hidden_answers.pop_front();
    return answer;
  }
  std::optional<SecretBytes> environment(const char* name) override {
    const auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return secret_from(found->second);
  }
};

}  // namespace dorvex::testing
