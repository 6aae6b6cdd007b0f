#include "fsops/regular_file.h"

#include <fcntl.h>

#include <cerrno>

#include "fsops/fs_error.h"

namespace qv {
namespace {

// Opened O_NONBLOCK, so that a FIFO put in place of the file after the look returns at once, then checked.
OpenedFile finish_opening(dorvex::UniqueFd fd) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw FsError::system(errno);
  if (!S_ISREG(info.st_mode)) throw FsError::system(EACCES);
  // No status flag but O_NONBLOCK was asked for, so clearing them all clears just that one.
  if (::fcntl(fd.get(), F_SETFL, 0) != 0) throw FsError::system(errno);
  return OpenedFile{std::move(fd), info};
}

}  // namespace

OpenedFile open_regular_file(const std::string& path) {
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) throw FsError::system(errno);
  if (!S_ISREG(seen.st_mode)) throw FsError::system(EACCES);
  dorvex::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) throw FsError::system(errno);
  return finish_opening(std::move(fd));
}

OpenedFile open_regular_file_at(int folder_fd, const std::string& name) {
  struct stat seen {};
  if (::fstatat(folder_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) throw FsError::system(errno);
  if (!S_ISREG(seen.st_mode)) throw FsError::system(EACCES);
  dorvex::UniqueFd fd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  // ELOOP: a link put in the file's place after the look, which is not followed.
  if (!fd) throw FsError::system(errno == ELOOP ? EACCES : errno);
  return finish_opening(std::move(fd));
}

}  // namespace qv
