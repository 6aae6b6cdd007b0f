// Writing a finished file into the existing file it replaces, where a rename would lose what that file is: its
// other hard links, an owner or extended attributes a new file cannot be given, or a folder that takes no new
// file while the file itself may be written. Before the first byte is overwritten the old content is copied
// aside and flushed, so a failure part-way puts it back; where even that fails, the copy stays and the error
// names it. Readers may see the file half written meanwhile, as with cp over an existing file.
#pragma once

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>

#include "util/file_system.h"

namespace qv {

using FileTimes = std::array<struct timespec, 2>;  // access, modification, as futimens takes them

// Writes the content of `part_fd` (complete and flushed, read from its start) over the regular file `target`,
// cuts it to that length and flushes it, then gives it `times` when set and `mode` where the process may change
// it. False, with nothing changed, when `target` cannot be opened for reading and writing. Throws FsError: the
// system's error once the old content is back, old_kept when it could not be put back. The copy of the old
// content goes beside `target` under a kept-copy name (util/temporary_name.h), or into the temporary folder
// when that folder takes no new file. Every step goes through `files`.
bool write_in_place(dorvex::FileSystem& files, int part_fd, const std::string& target, mode_t mode,
                    const std::optional<FileTimes>& times);

}  // namespace qv
