// Writes through links: a file written or copied over a symbolic link replaces the file the link leads to,
// and the link stays.
#pragma once

#include <string>

namespace qv {

// The file a write over `path` replaces: `path` itself when it is not a link (or does not exist), else the
// regular file at the end of its links, followed by the kernel with its own rules for links. Throws FsError:
// dangling_link when the links lead nowhere, folder_in_the_way when they lead to a folder, EACCES for a
// device, FIFO or socket, else the system's error (ELOOP for a loop).
std::string replaced_file_path(const std::string& path);

}  // namespace qv
