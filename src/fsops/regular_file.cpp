#include "fsops/regular_file.h"

#include <fcntl.h>

#include <cerrno>

#include "fsops/fs_error.h"

namespace qv {

OpenedFile open_regular_file(const std::string& path) {
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) throw FsError::system(errno);
  return open_regular_file(path, seen);
}

OpenedFile open_regular_file(const std::string& path, const struct stat& seen) {
  if (!S_ISREG(seen.st_mode)) throw FsError::system(EACCES);
  // O_NONBLOCK still, for a file swapped for a FIFO after the look: its open returns at once.
  dorvex::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) throw FsError::system(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw FsError::system(errno);
  if (!S_ISREG(info.st_mode)) throw FsError::system(EACCES);
  // No status flag but O_NONBLOCK was asked for, so clearing them all clears just that one.
  if (::fcntl(fd.get(), F_SETFL, 0) != 0) throw FsError::system(errno);
  return OpenedFile{std::move(fd), info};
}

}  // namespace qv
