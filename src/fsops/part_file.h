// Part files: a file being written or copied grows beside its target under a hidden name that says which
// process writes it (".<target name>.tbrx-part-<owner>-<tag>", util/temporary_name.h) and replaces the target in
// one rename once complete, so the target is never seen half written. Starting one removes the part files that
// dead processes left in its folder. Created, written, flushed, renamed and removed through a FileSystem, so
// tests can fail any of these steps.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/file_system.h"
#include "util/unique_fd.h"

namespace qv {

// The part file of `target` under `tag`, owned by this process. A target that ends in "/" (a drive root) has no
// name of its own, so its part file is inside it. Too long a name is cut, with a hash of the whole name.
std::string part_file_path(const std::string& target, std::string_view tag);

// fs_write accepts 1 to 32 ASCII letters and digits.
bool is_write_tag(std::string_view tag);
// fs_abort_write acts on any non-empty run of ASCII letters and digits.
bool is_abort_tag(std::string_view tag);

// "c", the process id and a process-wide counter (from 1), both in lower-case hex. Thread-safe.
std::string next_copy_tag();

// One part file opened for writing; deleted when dropped unless kept for the next piece or committed.
// Not thread-safe; one owner at a time.
class PartFile {
 public:
  enum class Start {
    afresh,  // created, or emptied when it exists; leftovers of dead processes beside it go
    append,  // must exist: a missing part file means the earlier pieces are gone ("Not found")
  };

  // Only a regular file is written: a link is not followed, a FIFO never blocks, and anything else is
  // refused as EACCES and left alone. Throws FsError; a regular file of this name that cannot be opened (the
  // earlier pieces of this write) is deleted.
  PartFile(dorvex::FileSystem& files, std::string path, Start start);
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile();

  const std::string& path() const { return path_; }
  int fd() const { return fd_.get(); }
  // Writes every byte at the file's end. Throws FsError.
  void write(std::span<const std::uint8_t> bytes);
  // Permission bits and times the file takes before it replaces its target; failures are ignored, since
  // they never make the contents wrong.
  void set_mode(mode_t mode);
  void set_times(const struct timespec& access, const struct timespec& modification);
  // Closes it and leaves it on disk for the next piece.
  void keep();
  // Closes it and renames it over `target`. Only a file that replaces an existing one is flushed to the disk
  // first: a crash after the rename must not leave a short file where the old one was, while a new name has
  // nothing to lose (as with GLib's file replacement, cp and mv). Throws FsError when the flush or the rename
  // fails; the part file is then deleted when dropped. A large replaced file is freed on a thread of its own, after this
  // returns.
  void commit(const std::string& target, bool replaces_existing);
  // Closes it and puts it under `target` only while no entry of that name exists (place_if_free); false when
  // the name is taken, and the part file is then deleted when dropped. Not flushed: it replaces nothing.
  bool commit_if_free(const std::string& target);

 private:
  dorvex::FileSystem& files_;
  std::string path_;
  dorvex::UniqueFd fd_;
  bool keep_on_disk_ = false;
};

}  // namespace qv
