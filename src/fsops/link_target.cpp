#include "fsops/link_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/unique_fd.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

// Where the file open on `fd` lies, as the kernel resolved it.
std::string path_of(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) fail(errno);
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string replaced_file_path(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  const dorvex::UniqueFd behind(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!behind) {
    if (errno == ENOENT) throw FsError(FsFault::dangling_link);
    fail(errno);
  }
  if (::fstat(behind.get(), &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) throw FsError(FsFault::folder_in_the_way);
  if (!S_ISREG(info.st_mode)) fail(EACCES);
  return path_of(behind.get());
}

}  // namespace qv
