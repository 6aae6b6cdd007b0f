#include "fsops/file_rename.h"

#include <cerrno>
#include <cstdio>

#include "fsops/folders.h"
#include "fsops/fs_error.h"

namespace qv {

bool rename_item(const std::string& source, const std::string& target) {
  create_parent_folders(target);
  if (::rename(source.c_str(), target.c_str()) == 0) return true;
  if (errno == EXDEV) return false;
  throw FsError::system(errno);
}

}  // namespace qv
