// Writing a finished file into the existing file it replaces, where a rename would lose what that file is: its
// other hard links, an owner or extended attributes a new file cannot be given, or a folder that takes no new
// file while the file itself may be written. Before the first byte is overwritten the old content is copied
// aside and flushed, and the write is named in the journal (fsops/in_place_journal.h), so a failure part-way
// puts the old content back, and so does the next start after a crash; where even that fails, the copy stays
// and the error names it. Readers may see the file half written meanwhile, as with cp over an existing file.
#pragma once

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>

#include "base/file_system.h"
#include "fsops/base_file.h"

namespace qv {

using FileTimes = std::array<struct timespec, 2>;  // access, modification, as futimens takes them

// Writes the first `size` bytes of `from` over the start of `to`, cuts `to` after them and flushes it: `to` then
// holds that content and nothing else. Both are read and written from their start. Throws FsError.
void replace_content(dorvex::FileSystem& files, int from, int to, std::uint64_t size);

// The finished content: its part file, complete and flushed, open for reading.
struct InPlaceSource {
  int fd = -1;
  std::string path;
  bool beside_target = true;  // false: the target's folder takes no new file
};

// The file written over: where it is, what it was when the write looked at it, and for a write over the file the
// page read, that file (fsops/base_file.h).
struct InPlaceTarget {
  const std::string& path;
  const struct stat& checked;
  const BaseFile* base = nullptr;
};

// Writes the content of `source` over the regular file at `target.path`, cuts it to that length and flushes it,
// then gives it `times` when set and `mode` where the process may change it. False, with nothing changed, when
// the file cannot be opened for reading and writing. Throws FsError: base_changed, with nothing changed, when the
// file opened is not the one `target.checked` describes (nor the base, unchanged), or it changed while its old
// content was copied aside; the system's error once the old content is back, old_kept when it could not be put
// back. The copy of the old content goes beside the file under a kept-copy name (util/temporary_name.h), or into
// the user's state folder when that folder takes no new file. Every step goes through `files`.
bool write_in_place(dorvex::FileSystem& files, const InPlaceSource& source, const InPlaceTarget& target, mode_t mode,
                    const std::optional<FileTimes>& times);

}  // namespace qv
