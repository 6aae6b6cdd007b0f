// fs_read: the bytes of one regular file, whole or only its first `limit` bytes, held in memory once.
// Failures throw FsError: is_folder, EACCES for devices, FIFOs and sockets, else the system error of the
// open or read; std::bad_alloc when the bytes cannot be held (a file larger than the machine's memory is
// refused before anything is allocated).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace qv {

Bytes read_file(const std::string& path, std::optional<std::uint64_t> limit);

}  // namespace qv
