// fs_write and fs_abort_write: a file arrives in pieces into its part file, and the last piece puts it in
// place of the target in one rename. Failures throw FsError; after any failure no part file is left and
// the target is unchanged. The part file is handled through a FileSystem. The pieces of one write come one
// after another; writes under other tags, of the same target too, use other part files and may run at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fsops/place_if_free.h"
#include "util/file_system.h"

namespace qv {

struct WritePiece {
  bool append = false;  // false starts the part file afresh
  bool last = false;    // true completes the file
  double mtime = 0;     // milliseconds since 1970 for the finished file; 0 or less keeps the write time
  WhenTaken when_taken = WhenTaken::replace;
};

// Stores one piece for `target` (an absolute path with a file name) under `tag`. Faults: bad_write_tag,
// folder_in_the_way, ENOENT for an appended piece whose part file is gone, else the system's error. A file
// written over an existing one keeps its permission bits and is flushed to the disk before its rename; a file
// under a new name is renamed without the flush.
// With WhenTaken::keep an entry that holds the target's name is never replaced: a first piece finds it before
// anything is written, the last one when it is put in place; the answer is then false and no part file is
// left. Otherwise the answer is true.
bool write_piece(dorvex::FileSystem& files, const std::string& target, std::string_view tag, const WritePiece& piece,
                 std::span<const std::uint8_t> data);

// Deletes the part file of a write the page gave up; a tag that is not letters and digits is ignored.
// Never fails.
void abort_write(dorvex::FileSystem& files, const std::string& target, std::string_view tag);

}  // namespace qv
