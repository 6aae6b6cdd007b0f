#include "fsops/listing.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "fsops/fs_entry.h"
#include "fsops/fs_error.h"
#include "util/unique_dir.h"
#include "util/unique_fd.h"

namespace qv {
namespace {

[[noreturn]] void fail(int error) { throw FsError::system(error); }

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

dorvex::UniqueDir open_folder(const std::string& path) {
  dorvex::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) fail(errno);
  dorvex::UniqueDir folder(::fdopendir(fd.get()));
  if (!folder) fail(errno);
  fd.release();  // the stream owns it now
  return folder;
}

}  // namespace

Json list_folder(const std::string& path) {
  const dorvex::UniqueDir folder = open_folder(path);
  const int folder_fd = ::dirfd(folder.get());
  Json entries = Json::array();
  for (;;) {
    errno = 0;
    const dirent* record = ::readdir(folder.get());
    if (record == nullptr) {
      if (errno != 0) fail(errno);
      return entries;
    }
    if (is_dot_entry(record->d_name)) continue;
    struct stat info {};
    if (::fstatat(folder_fd, record->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // removed while we listed: the listing is no snapshot
      fail(errno);
    }
    if (S_ISLNK(info.st_mode)) {
      struct stat target {};
      if (::fstatat(folder_fd, record->d_name, &target, 0) == 0) info = target;
    }
    entries.push_back(write_fs_entry(record->d_name, info));
  }
}

Json stat_item(const std::string& path, std::string_view name) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 || ::lstat(path.c_str(), &info) == 0) return write_fs_entry(name, info);
  if (errno == ENOENT || errno == ENOTDIR) return nullptr;
  fail(errno);
}

}  // namespace qv
