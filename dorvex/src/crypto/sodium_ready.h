// libsodium must be initialised before its ciphers and random source are used; this does it once.
#pragma once

namespace dorvex {

// Thread-safe and idempotent; throws IoError when the library cannot start.
void require_sodium();

}  // namespace dorvex
