/*
 * Resolves a symbolic link entry to the regular file it finally leads to. The kernel follows the
 * links during an O_PATH open, and /proc/self/fd gives the resolved path. The file is then looked
 * up again in its own folder, and its device and inode are compared, to confirm that the name
 * still points at it.
 */
#include "fsops/link_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fsops/folders.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

// Where the file open on `fd` lies, as the kernel resolved it.
std::string path_of(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buffer(256);
  for (;;) {
    // readlink adds no terminating NUL and silently truncates, so a length equal to the buffer
    // size may be cut off; the buffer doubles and the read repeats.
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) fail(errno);
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::optional<LinkedFile> file_behind_link(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
    return std::nullopt;
  }
  // Without O_NOFOLLOW, openat follows the whole chain of links; O_PATH opens the file without
  // read or write access.
  const dorvex::UniqueFd behind(::openat(folder_fd, name.c_str(), O_PATH | O_CLOEXEC));
  if (!behind) {
    if (errno == ENOENT) throw FsError(FsFault::dangling_link);
    fail(errno);
  }
  if (::fstat(behind.get(), &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) throw FsError(FsFault::folder_in_the_way);
  if (!S_ISREG(info.st_mode)) fail(EACCES);
  LinkedFile file;
  file.path = path_of(behind.get());
  file.name = file.path.substr(file.path.rfind('/') + 1);
  // The path is looked up again: it must still name the file the links led to.
  file.folder.reset(::open(parent_folder(file.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat named {};
  if (!file.folder || ::fstatat(file.folder.get(), file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
    throw FsError::base_changed(file.path);
  }
  return file;
}

}  // namespace qv
