#include "fsops/place_if_free.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fsops/fs_error.h"

namespace qv {
namespace {

bool renames_unsupported(int error) { return error == EINVAL || error == ENOSYS; }

bool links_unsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace

bool place_if_free(dorvex::FileSystem& files, const std::string& from, const std::string& to) {
  if (files.rename_noreplace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (!renames_unsupported(errno)) fail(errno);

  if (files.link(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) == 0) {
    files.unlink(AT_FDCWD, from.c_str());  // the file is in place; a second name left behind loses nothing
    return true;
  }
  if (errno == EEXIST) return false;
  if (!links_unsupported(errno)) fail(errno);

  // The name is claimed first; a rename over our own empty claim replaces nothing anyone else made.
  const int claim = files.open(AT_FDCWD, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (claim < 0) {
    if (errno == EEXIST) return false;
    fail(errno);
  }
  ::close(claim);
  if (files.rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) != 0) {
    const int error = errno;
    files.unlink(AT_FDCWD, to.c_str());
    fail(error);
  }
  return true;
}

}  // namespace qv
