// Opens files that the file commands read: regular files only, without ever blocking on a FIFO.
#pragma once

#include <sys/stat.h>

#include <string>

#include "util/unique_fd.h"

namespace qv {

struct OpenedFile {
  dorvex::UniqueFd fd;
  struct stat info;
};

// Opens `path` for reading. Devices, FIFOs, sockets and folders are refused as EACCES. Throws FsError.
OpenedFile open_regular_file(const std::string& path);

}  // namespace qv
