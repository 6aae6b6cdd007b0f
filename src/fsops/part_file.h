// Part files: a file being written or copied grows beside its target under a hidden name that says which
// process writes it and holds a part nobody can predict (".<target name>.tbrx-part-<owner>-<tag>",
// util/temporary_name.h), private to this user until it is put in place (fsops/private_file.h). It replaces the
// target in one rename once complete, so the target is never seen half written; where a rename would lose what
// the old file is (its other hard links, an owner or extended attributes a new file cannot be given, a folder
// that takes no new file), the finished content is written into the old file in place (fsops/in_place_write.h).
// Starting one removes the part files that dead processes left in its folder. Created, written, flushed,
// renamed and removed through a FileSystem, so tests can fail any of these steps.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "base/unique_fd.h"
#include "fsops/base_file.h"
#include "fsops/in_place_write.h"
#include "fsops/walk_place.h"

namespace qv {

// Which file a part file is: what the next piece of a write needs to find it again.
struct PartFileRecord {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  bool beside_target = true;  // false: in the temporary folder, to be written into its target in place
  // Where the write puts its file, reached through the folder it opened at its first piece (fsops/write_target.h),
  // whose descriptor `path` goes through too and is held while the record lives.
  ItemPath target;
  // The file the write replaces, as the page read it, held open until the write ends.
  std::shared_ptr<const BaseFile> base;
};

// Removes the part file of `record` while the entry at its path is still that file of this user; anything put
// there since stays.
void remove_part_file(dorvex::FileSystem& files, const PartFileRecord& record);

// fs_write accepts 1 to 32 ASCII letters and digits.
bool is_write_tag(std::string_view tag);
// fs_abort_write acts on any non-empty run of ASCII letters and digits.
bool is_abort_tag(std::string_view tag);

// One part file open for writing; deleted when dropped unless kept for the next piece or committed.
// Not thread-safe; one owner at a time.
class PartFile {
 public:
  enum class Kind : char { write = 'w', copy = 'c' };

  // A new part file for `target`. Beside it; where its folder takes no new file (EACCES) and `target` is an
  // existing file this user may read and write, in the temporary folder instead, from where commit writes it in
  // place. Throws FsError.
  PartFile(dorvex::FileSystem& files, const std::string& target, Kind kind);
  // The part file of an earlier piece, open to append. A part file that is gone, or whose name now holds any
  // other file, is ENOENT: nothing is ever written into a file this write did not create. Throws FsError; the
  // part file is removed when it is there but cannot be opened.
  PartFile(dorvex::FileSystem& files, const PartFileRecord& record);
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile();

  const std::string& path() const { return record_.path; }
  // false: in the temporary folder, standing for an existing file at the target that is written in place.
  bool beside_target() const { return record_.beside_target; }
  int fd() const { return fd_.get(); }
  // Writes every byte at the file's end. Throws FsError.
  void write(std::span<const std::uint8_t> bytes);
  // Copies `range` of `base` to the file's end. Throws FsError.
  void copy_in(const BaseFile& base, const BaseRange& range);
  // The times the finished file takes; a failure is ignored, since it never makes the contents wrong.
  void set_times(const struct timespec& access, const struct timespec& modification);
  // Closes it and leaves it on disk for the next piece.
  PartFileRecord keep();
  // Puts it in place of `target` with the permission bits `mode`. With `replaced` (what stat says of the
  // existing regular file at `target`), the old file's owner, group and extended attributes are kept: given to
  // the part file, which is flushed and renamed over it, or, where that cannot be (more than one hard link, an
  // owner or attribute that cannot be given, a part file outside the target's folder), the content is written
  // into the old file in place, which keeps them all (and `mode` only where the process may change it); a
  // file that can be neither is replaced by the rename alone. Without `replaced` the part file is renamed
  // unflushed: a new name has nothing to lose (as with GLib's file replacement, cp and mv). The part file's
  // mode must take, or nothing is put in place. With `base` (the file the page read, which `replaced` is), the
  // file at `target` must still be that one, unchanged, right before it is replaced or written in place, else
  // base_changed. A file written in place must be the one `replaced` describes, and unchanged while its old
  // content is kept aside, else base_changed. Throws FsError; the part file is then deleted when dropped. A
  // large replaced file is freed on a thread of its own, after this returns.
  void commit(const std::string& target, const struct stat* replaced, mode_t mode, const BaseFile* base = nullptr);
  // Closes it and puts it under `target` with `mode` only while no entry of that name exists (place_if_free);
  // false when the name is taken, and the part file is then deleted when dropped. Not flushed: it replaces
  // nothing.
  bool commit_if_free(const std::string& target, mode_t mode);

 private:
  void set_mode(mode_t mode);
  // Gives the part file the owner, group and extended attributes of the file it replaces; false where it cannot.
  bool take_identity(const std::string& target, const struct stat& replaced);
  void rename_over(const std::string& target, bool flush, const BaseFile* base);

  dorvex::FileSystem& files_;
  PartFileRecord record_;
  dorvex::UniqueFd fd_;
  std::optional<FileTimes> times_;
  bool keep_on_disk_ = false;
};

}  // namespace qv
