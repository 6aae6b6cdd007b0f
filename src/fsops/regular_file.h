// Opens files that the file commands read: regular files only, without ever blocking on a FIFO.
#pragma once

#include <sys/stat.h>

#include <string>

#include "base/unique_fd.h"

namespace qv {

struct OpenedFile {
  dorvex::UniqueFd fd;
  struct stat info;
};

// Opens `path` (a link is followed) for reading. Devices, FIFOs, sockets and folders are refused as EACCES
// before anything is opened, so opening has none of their side effects and never waits for a FIFO's writer.
// Throws FsError.
OpenedFile open_regular_file(const std::string& path);
// The same for the entry `name` of the folder open as `folder_fd` (AT_FDCWD: a path), never followed if it is a
// link (EACCES then): for walks, whose paths may be longer than the system takes in one call, and for a file
// whose entry was looked at, where a link put in its place meanwhile must not lead elsewhere.
OpenedFile open_regular_file_at(int folder_fd, const std::string& name);

}  // namespace qv
