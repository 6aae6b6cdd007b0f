/*
 * Picks the password for a new archive, and fetches the one for opening an existing archive. The
 * sources are the given text, the environment variable and the console; a new archive can also get
 * a generated password. choose_new_password and get_password try these sources in a fixed order
 * and stop at the first that yields a non-empty value, and the helpers wipe any value they turn
 * down. A new password passes check_password_length wherever it comes from, while a password for
 * opening an archive is returned without a length check.
 */
#include "crypto/password.h"

#include <sodium.h>

#include <string>

#include "base/utf8.h"
#include "crypto/sodium_ready.h"
#include "dorvex/archive_error.h"
#include "dorvex/io_error.h"
#include "util/console_prompts.h"

namespace dorvex {
namespace {

// 56 characters, so generate_password reduces each accepted random word modulo 56 to pick one.
constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
constexpr const char* kPasswordVariable = "DORVEX_PASSWORD";

// The variable's value when it is set, UTF-8 and not empty.
std::optional<SecretBytes> password_from_environment(Console& console) {
  std::optional<SecretBytes> value = console.environment(kPasswordVariable);
  if (!value) return std::nullopt;
  // An empty or non-UTF-8 value counts as unset and is wiped, so the caller moves on to the next
  // source.
  if (value->empty() || !is_valid_utf8(secret_view(*value))) {
    wipe_secret(*value);
    return std::nullopt;
  }
  return value;
}

SecretBytes read_hidden_answer(Console& console, std::string_view prompt) {
  try {
    return console.read_hidden(prompt);
  } catch (const IoError& error) {
    // Console failures surface as a general ArchiveError that carries the IoError's text.
    throw ArchiveError(ArchiveErrorKind::general, "Cannot read password: " + error.text());
  }
}

// A non-empty line of standard input, or nothing (an empty line is wiped).
std::optional<SecretBytes> non_empty_input_line(Console& console) {
  std::optional<SecretBytes> line = read_console_line(console);
  if (line && line->empty()) {
    wipe_secret(*line);
    return std::nullopt;
  }
  return line;
}

SecretBytes checked(SecretBytes password) {
  check_password_length(password);
  return password;
}

std::optional<SecretBytes> ask_new_password_on_terminal(Console& console) {
  console.write_error("Encrypted archive: choose a password (min. " + std::to_string(kMinPasswordLength) +
                      " characters).\nPress ENTER on an empty line to generate a random password.\n");
  SecretBytes first = read_hidden_answer(console, "Enter password: ");
  // An empty first answer asks for a generated password, which choose_new_password makes when this
  // returns nothing.
  if (first.empty()) return std::nullopt;
  SecretBytes second = read_hidden_answer(console, "Repeat password: ");
  // A mismatch is refused; the user is not asked again.
  if (first != second) throw ArchiveError(ArchiveErrorKind::password_needed, "Passwords do not match.");
  return checked(std::move(first));
}

SecretBytes generated_with_banner(Console& console) {
  SecretBytes password = generate_password();
  const std::string rule(62, '=');
  const std::string head = "\n" + rule + "\n No password supplied - a random password was generated:\n\n     ";
  const std::string tail = "\n\n Copy it NOW and keep it safe. Without it the archive can\n NEVER be opened - there is no "
                           "recovery.\n" + rule + "\n\n";
  // Built in wiped memory, as it holds the password.
  SecretBytes banner = secret_from(head);
  // Reserved up front so the password and the tail are appended into one buffer of the final size.
  banner.reserve(head.size() + password.size() + tail.size());
  banner.insert(banner.end(), password.begin(), password.end());
  banner.insert(banner.end(), tail.begin(), tail.end());
  console.write_output(secret_view(banner));
  return password;
}

}  // namespace

void check_password_length(const SecretBytes& password) {
  if (count_scalar_values(secret_view(password)) < kMinPasswordLength) {
    throw ArchiveError(ArchiveErrorKind::password_needed, "Password too short: at least " +
                                                       std::to_string(kMinPasswordLength) +
                                                       " characters are required.");
  }
}

std::optional<SecretBytes> choose_new_password(Console& console, const PasswordOption& option) {
  using State = PasswordOption::State;
  // State none means an unencrypted archive; a given but empty text falls through to the other
  // sources, like an unset option.
  if (option.state == State::none) return std::nullopt;
  if (option.state == State::given && !option.text.empty()) return checked(option.text);
  if (std::optional<SecretBytes> value = password_from_environment(console)) return checked(std::move(*value));
  // On a terminal the hidden prompt asks twice; otherwise one line of standard input is taken, and
  // an empty line leads to a generated password.
  std::optional<SecretBytes> chosen =
      console.input_is_terminal() ? ask_new_password_on_terminal(console) : non_empty_input_line(console);
  if (chosen) return checked(std::move(*chosen));
  return generated_with_banner(console);
}

SecretBytes get_password(Console& console, const SecretBytes& given) {
  // The password for opening is not length-checked here, unlike a new one.
  if (!given.empty()) return given;
  if (std::optional<SecretBytes> value = password_from_environment(console)) return std::move(*value);
  if (!console.input_is_terminal()) {
    if (std::optional<SecretBytes> line = non_empty_input_line(console)) return std::move(*line);
    // Without a terminal there is no way to ask, so a missing or empty line is a refusal.
    throw ArchiveError(ArchiveErrorKind::password_needed, "This archive is encrypted and a password is required.");
  }
  SecretBytes answer = read_hidden_answer(console, "Enter password: ");
  if (answer.empty()) throw ArchiveError(ArchiveErrorKind::password_needed, "No password entered.");
  return answer;
}

SecretBytes generate_password() {
  require_sodium();
  SecretBytes password;
  // One byte per character; each accepted draw adds one, until there are 24.
  password.reserve(24);
  while (password.size() < 24) {
    // Rejection keeps the draw even: 0xFFFFFFE0 is 4294967264 = 56 × 76695844, so the accepted
    // values hit each residue modulo 56 exactly 76695844 times, and the top 32 values are drawn
    // again.
    std::uint32_t value = randombytes_random();
    while (value >= 0xFFFFFFE0u) value = randombytes_random();
    password.push_back(static_cast<std::uint8_t>(kAlphabet[value % kAlphabet.size()]));
  }
  return password;
}

}  // namespace dorvex
