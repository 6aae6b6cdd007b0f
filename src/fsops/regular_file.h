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

// Opens `path` (a link is followed) for reading. Devices, FIFOs, sockets and folders are refused as EACCES
// before anything is opened, so opening has none of their side effects and never waits for a FIFO's writer.
// Throws FsError.
OpenedFile open_regular_file(const std::string& path);
// The same for a caller that has just looked at the file (`seen`, from stat of `path`).
OpenedFile open_regular_file(const std::string& path, const struct stat& seen);
// The entry `name` of the folder open as `folder_fd`, not followed if it is a link (EACCES then), for walks
// whose paths may be longer than the system takes in one call.
OpenedFile open_regular_file_at(int folder_fd, const std::string& name);

}  // namespace qv
