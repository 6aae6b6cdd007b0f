// The file a write replaces, as the page read it before it wrote (a file the editor saves, a zip it rebuilds
// around a small change): the write goes over that very file only, unchanged since, and the parts of the new
// content that it holds already are copied from it inside the kernel (fsops/byte_copy.h) instead of crossing
// from the page. It is held open from the first piece of the write to the last, and every use checks that it is
// still the file the page read; one that changed, or another file at its name, fails the write
// (FsFault::base_changed), which then leaves the file there as it is.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "base/file_system.h"
#include "base/unique_fd.h"
#include "fsops/file_version.h"

namespace qv {

// The file as the page read it: its size, its time as fs_stat gives it (whole milliseconds), and which file at
// what change it was.
struct BaseStamp {
  std::uint64_t size = 0;
  double mtime = 0;
  FileVersion version;
};

// Bytes [offset, offset + length) of the base file, to go before byte `at` of a piece's body.
struct BaseRange {
  std::uint64_t at = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Whether the file open as `fd` still has the size, modification time and status change time of `then`: the
// status time moves with any change, also one written back with its old time and size.
bool unchanged_since(int fd, const struct stat& then);

class BaseFile {
 public:
  // The regular file at `path` (a link there is not followed) while it is what `stamp` says. Throws FsError:
  // base_changed when it is gone, another file or changed.
  BaseFile(const std::string& path, const BaseStamp& stamp);

  // FsError base_changed when its size, time or status changed since it was opened, or `path` names another
  // file now.
  void check_unchanged(const std::string& path) const;
  // What it was when it was opened.
  const struct stat& opened() const { return opened_; }
  // Copies `range` to `to` at its position, which must not be appending, setting the disk to work on each
  // piece as it lands. Throws FsError: EINVAL for a range past the file's end, else the system's error of the
  // copy.
  void copy_to(dorvex::FileSystem& files, int to, const BaseRange& range) const;

 private:
  dorvex::UniqueFd fd_;
  struct stat opened_ {};
};

}  // namespace qv
