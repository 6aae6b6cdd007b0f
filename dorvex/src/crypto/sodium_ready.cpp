/*
 * Starts libsodium before use; a negative sodium_init result becomes an IoError.
 */
#include "crypto/sodium_ready.h"

#include <sodium.h>

#include "dorvex/io_error.h"

namespace dorvex {

void require_sodium() {
  if (sodium_init() < 0) throw IoError(IoErrorKind::Other, "the cryptography library cannot start");
}

}  // namespace dorvex
