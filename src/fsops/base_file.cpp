/*
 * Opens a file that a write will be based on and refuses it unless it matches the stamp the page
 * holds. BaseFile keeps the stat taken at open, and check_unchanged compares both the open file
 * and the path against it. copy_to streams a byte range of it into another descriptor in pieces,
 * starting write-back for each one.
 */
#include "fsops/base_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fsops/byte_copy.h"
#include "fsops/fs_entry.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

// 8 MiB per piece.
constexpr std::uint64_t kWriteBackPiece = 8 << 20;

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// A failing fstat counts as a change, as does any difference in size, mtime or ctime.
bool unchanged_since(int fd, const struct stat& then) {
  struct stat now {};
  return ::fstat(fd, &now) == 0 && now.st_size == then.st_size && same_time(now.st_mtim, then.st_mtim) &&
         same_time(now.st_ctim, then.st_ctim);
}

// O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from blocking the open, and S_ISREG then
// rejects anything but a regular file.
BaseFile::BaseFile(const std::string& path, const BaseStamp& stamp)
    : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
  if (!fd_ || ::fstat(fd_.get(), &opened_) != 0 || !S_ISREG(opened_.st_mode) ||
      static_cast<std::uint64_t>(opened_.st_size) != stamp.size || mtime_millis(opened_.st_mtim) != stamp.mtime ||
      version_of(opened_) != stamp.version) {
    throw FsError::base_changed(path);
  }
}

void BaseFile::check_unchanged(const std::string& path) const {
  struct stat named {};
  // lstat makes sure the path still names this very inode, not a link or a replacement put there.
  const bool unchanged = unchanged_since(fd_.get(), opened_) && ::lstat(path.c_str(), &named) == 0 &&
                         named.st_dev == opened_.st_dev && named.st_ino == opened_.st_ino;
  if (!unchanged) throw FsError::base_changed(path);
}

void BaseFile::copy_to(dorvex::FileSystem& files, int to, const BaseRange& range) const {
  const auto size = static_cast<std::uint64_t>(opened_.st_size);
  // The check is written as length > size - offset so the sum cannot overflow. With size 100,
  // offset 90 and length 20, 20 > 10 throws.
  if (range.offset > size || range.length > size - range.offset) throw FsError::system(EINVAL);
  if (::lseek(fd_.get(), static_cast<off_t>(range.offset), SEEK_SET) < 0) throw FsError::system(errno);
  const off_t start = ::lseek(to, 0, SEEK_CUR);
  if (start < 0) throw FsError::system(errno);
  // The new file is flushed before it replaces this one: the disk takes each piece while the next is copied.
  ByteCopier copier(files, fd_.get(), to);
  auto at = static_cast<std::uint64_t>(start);
  // A 20 MiB range moves as 8, 8 and 4 MiB, and `at` follows the target's offset from its starting
  // position.
  for (std::uint64_t left = range.length; left > 0;) {
    const std::size_t moved = copier.move(static_cast<std::size_t>(std::min(left, kWriteBackPiece)));
    // No bytes moved before the range is done means the file ended early.
    if (moved == 0) throw FsError::system(EIO);
    start_write_back(to, at, moved);
    at += moved;
    left -= moved;
  }
}

}  // namespace qv
