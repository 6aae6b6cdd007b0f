// SHA-256 and SHA-1 of one regular file in a single pass over its bytes, in pieces of 1 MiB.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/cancel_flag.h"

namespace qv {

struct FileHashes {
  std::string sha256;  // lower-case hexadecimal
  std::string sha1;
  std::uint64_t size = 0;  // bytes read and hashed
};

// Bytes hashed between two progress calls: as much as one copy piece, so a long hash reports as often as a copy.
inline constexpr std::uint64_t kHashProgressBytes = 8u << 20;

// Called on the hashing thread with the bytes hashed since the previous call, each time kHashProgressBytes more
// have been hashed; the bytes after the last call are only in the answer's size.
using HashProgress = std::function<void(std::uint64_t)>;

// Throws FsError: the system error of an open or read failure (anything but a regular file is EACCES), or
// cancelled when `cancel` is set before the first piece or after any piece. `piece_read`, when given, is called
// after the file is opened and after each piece is read: the file system answers.
// Uses one helper thread while it runs, so both digests are computed side by side.
FileHashes hash_file(const std::string& path, const CancelFlag& cancel, const HashProgress& progress = {},
                     const std::function<void()>& piece_read = {});

}  // namespace qv
