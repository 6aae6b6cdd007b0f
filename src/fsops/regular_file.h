// Opens files that the file commands read: regular files only, without ever blocking on a FIFO.
#pragma once

#include <sys/stat.h>

#include <string>

#include "fsops/unique_fd.h"

namespace qv {

struct OpenedFile {
  UniqueFd fd;
  struct stat info;
};

// Opens `path` for reading. Devices, FIFOs, sockets and folders are refused as "Access denied"; other
// failures throw CommandError with io_error_text.
OpenedFile open_regular_file(const std::string& path);

}  // namespace qv
