#include "fsops/file_rename.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "fsops/folders.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

// A rename that never replaces; where the file system cannot do that, the caller copies, which never
// replaces either.
bool rename_if_free(const std::string& source, const std::string& target) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EXDEV || errno == EEXIST || errno == EINVAL || errno == ENOSYS) return false;
  throw FsError::system(errno);
}

}  // namespace

bool rename_item(const std::string& source, const std::string& target, WhenTaken when_taken) {
  create_parent_folders(target);
  if (when_taken == WhenTaken::keep) return rename_if_free(source, target);
  if (::rename(source.c_str(), target.c_str()) == 0) return true;
  if (errno == EXDEV) return false;
  throw FsError::system(errno);
}

}  // namespace qv
