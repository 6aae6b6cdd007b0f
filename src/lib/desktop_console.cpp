/*
 * Implements the archiver's console for the desktop program as one function-local static, built on
 * first use: output and errors go to the system console, while input, environment lookups and
 * hidden reads give nothing, and a hidden read throws.
 */
#include "lib/desktop_console.h"

#include "dorvex/io_error.h"

namespace qv {
namespace {

class DesktopConsole final : public dorvex::Console {
 public:
  bool input_is_terminal() override { return false; }
  void write_error(std::string_view text) override { dorvex::system_console().write_error(text); }
  void write_output(std::string_view text) override { dorvex::system_console().write_output(text); }
  std::optional<dorvex::SecretBytes> read_input_line() override { return std::nullopt; }
  dorvex::SecretBytes read_hidden(std::string_view) override {
    throw dorvex::IoError(dorvex::IoErrorKind::Unsupported, "the desktop program has no console to ask");
  }
  std::optional<dorvex::SecretBytes> environment(const char*) override { return std::nullopt; }
};

}  // namespace

dorvex::Console& desktop_console() {
  static DesktopConsole console;
  return console;
}

}  // namespace qv
