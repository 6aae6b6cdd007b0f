// Writes through links: a file written or copied over a symbolic link replaces the file the link leads to,
// and the link stays.
#pragma once

#include <optional>
#include <string>

#include "base/unique_fd.h"

namespace qv {

// The file a write replaces in place of a link: the folder that holds it, opened, and its name there.
struct LinkedFile {
  dorvex::UniqueFd folder;
  std::string name;
  std::string path;  // where it lies, for the user's eyes
};

// The file a write over the entry `name` of the folder open as `folder_fd` replaces when that entry is a link:
// the regular file at the end of its links, followed by the kernel with its own rules for links, found again
// in its own folder; nullopt when the entry is no link (or does not exist). Throws FsError: dangling_link when
// the links lead nowhere, folder_in_the_way when they lead to a folder, EACCES for a device, FIFO or socket,
// base_changed when the file left its folder while it was looked up, else the system's error (ELOOP for a loop).
std::optional<LinkedFile> file_behind_link(int folder_fd, const std::string& name);

}  // namespace qv
