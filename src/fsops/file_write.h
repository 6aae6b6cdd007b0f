// fs_write and fs_abort_write: a file arrives in pieces into its part file, and the last piece puts it in
// place of the target (fsops/part_file.h). Failures throw FsError; after any failure no part file is left and
// the target is unchanged. The part file is handled through a FileSystem and found again by later pieces
// through PartWrites. The pieces of one write come one after another; writes under other tags, of the same
// target too, use other part files and may run at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "fsops/base_file.h"
#include "fsops/part_writes.h"
#include "fsops/place_if_free.h"
#include "fsops/walk_place.h"
#include "fsops/write_target.h"

namespace qv {

struct WritePiece {
  bool append = false;  // false starts the part file afresh
  bool last = false;    // true completes the file
  double mtime = 0;     // milliseconds since 1970 for the finished file; 0 or less keeps the write time
  WhenTaken when_taken = WhenTaken::replace;
  std::optional<mode_t> mode;  // permission bits the finished file takes (07777 masked to 0777, as unzip does)
  bool link = false;           // the one piece is the target text of a symbolic link to make
  // On a first piece: the file the write replaces, as the page read it; held until the write ends.
  std::optional<BaseStamp> base;
  // Ranges of that file that go between the body's bytes, in the order of their places in the body.
  std::vector<BaseRange> ranges;
};

// Stores one piece for `target` (a file) under `tag`; later pieces find its part file by `target.shown`.
// The first piece opens the folder the file goes into (fsops/write_target.h), with its missing folders made, and
// `check_folder` looks at it; every later step of the write, in all its pieces, goes through that folder.
// Faults: bad_write_tag, folder_in_the_way, dangling_link, ENOENT for an appended piece whose part file is gone
// (or was never made by this process), else the system's error. A file written over an existing one keeps its
// permission bits, owner, group, extended attributes and hard links and is flushed to the disk before it is
// put in place; a file under a new name takes the usual mode of a new file and is renamed without the flush.
// A replacing write goes through a link: the part file grows beside the file the link leads to and replaces
// that file, and the link stays; only an item of a walk (target.below_root) replaces the link itself.
// Without `mode` the file keeps the permission bits of the file it replaces, else those a new file gets.
// A `link` piece (always the first and the last) makes a symbolic link with the piece's bytes as its text; it
// replaces the entry of that name itself, never what a link there leads to, and never a folder
// (folder_in_the_way).
// With WhenTaken::keep an entry that holds the name (a link included) is never replaced: a first piece finds
// it before anything is written, the last one when it is put in place; the answer is then false and no part
// file is left. Otherwise the answer is true.
// A first piece's `base` names the file the write replaces as the page read it: it must be that very file,
// unchanged, at the first piece, at every piece that copies ranges of it and right before the new one takes its
// place, else base_changed and the file stays as it is. A piece's ranges copy bytes of that file into the part
// file; ranges without a base, or past its end, are EINVAL.
bool write_piece(dorvex::FileSystem& files, PartWrites& writes, const ItemPath& target, std::string_view tag,
                 const WritePiece& piece, std::span<const std::uint8_t> data, const FolderCheck& check_folder = {});

// Deletes the part file of a write the page gave up (its target's whole path, ItemPath::shown); a write this
// process does not hold is ignored. Never fails.
void abort_write(dorvex::FileSystem& files, PartWrites& writes, const std::string& shown, std::string_view tag);

}  // namespace qv
