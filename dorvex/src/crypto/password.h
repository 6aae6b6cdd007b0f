// Where an archive's password comes from: given, the DORVEX_PASSWORD environment variable (as the console gives
// it; the desktop program's gives none), the console (a prompt without echo on a terminal, else one line of
// standard input), or a generated one.
// Refusals are ArchiveError values; every password and unused answer is wiped over its whole capacity.
#pragma once

#include <optional>
#include <string_view>

#include "base/secret_bytes.h"
#include "dorvex/archive_options.h"
#include "dorvex/console.h"

namespace dorvex {

// Kind 3 "Password too short: ..." for fewer than 8 Unicode scalar values.
void check_password_length(const SecretBytes& password);

// The password of a new archive, or nothing when it is not to be encrypted. Writes the console's prompts and,
// for a generated password, its banner on standard output.
std::optional<SecretBytes> choose_new_password(Console& console, const PasswordOption& option);

// The password for opening an encrypted archive; given is used when not empty.
SecretBytes get_password(Console& console, const SecretBytes& given);

// 24 characters, each drawn evenly from 56 letters and digits that cannot be mistaken for one another.
SecretBytes generate_password();

}  // namespace dorvex
