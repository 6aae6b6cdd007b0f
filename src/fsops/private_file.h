// Files that the file commands make for themselves while they write (part files, kept copies of old content):
// created exclusively under a name with a part nobody can predict, never through a link and never over a file
// that was there before, readable and writable by this user alone. Another user who can write into the same
// folder can neither have such a file written into a file of theirs nor open it to read along.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "base/file_system.h"
#include "base/unique_fd.h"

namespace qv {

struct PrivateFile {
  dorvex::UniqueFd fd;  // open for reading and writing
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// Creates a private file at `path_for(tag)`, with a fresh unpredictable tag (`kind` and random digits) for each
// try; a taken name is tried again under another. The errno when it cannot be made.
std::variant<PrivateFile, int> create_private_file(dorvex::FileSystem& files,
                                                   const std::function<std::string(std::string_view tag)>& path_for,
                                                   char kind);

// Whether the entry at `path` is still the file made at device and inode (not a link, not a file put in its
// place meanwhile); with `only_own`, also owned by this process's user.
bool is_same_file(const std::string& path, dev_t device, ino_t inode, bool only_own);

// Where a part file goes when the target's own folder takes no new file: $TMPDIR when it is an absolute path,
// else /tmp. `target`'s name put into that folder. (Kept copies of old content go to the user's state folder
// instead, which outlasts a restart: fsops/in_place_journal.h.)
std::string in_temporary_folder(const std::string& target);

// The permission bits of a new file: 0666 less this process's umask.
mode_t new_file_mode();

}  // namespace qv
