// SHA-256 and SHA-1 of one regular file in a single pass over its bytes, in pieces of 1 MiB.
#pragma once

#include <cstdint>
#include <string>

#include "common/cancel_flag.h"

namespace qv {

struct FileHashes {
  std::string sha256;  // lower-case hexadecimal
  std::string sha1;
  std::uint64_t size = 0;  // bytes read and hashed
};

// Throws FsError: the system error of an open or read failure (anything but a regular file is EACCES), or
// cancelled when `cancel` is set before the first piece or after any piece.
// Uses one helper thread while it runs, so both digests are computed side by side.
FileHashes hash_file(const std::string& path, const CancelFlag& cancel);

}  // namespace qv
