// fs_read: the bytes of one regular file, whole or only its first `limit` bytes.
// Failures throw CommandError: "Is a folder", "Access denied" for devices, FIFOs and sockets, else
// io_error_text of the open or read error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/reply.h"

namespace qv {

Bytes read_file(const std::string& path, std::optional<std::uint64_t> limit);

}  // namespace qv
