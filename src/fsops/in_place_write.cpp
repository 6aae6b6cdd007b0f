#include "fsops/in_place_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fsops/byte_copy.h"
#include "fsops/fs_error.h"
#include "fsops/private_file.h"
#include "util/temporary_name.h"
#include "util/unique_fd.h"

namespace qv {
namespace {

[[noreturn]] void fail(int error) { throw FsError::system(error); }

// Errors of opening the target that mean it cannot be written in place; the caller may still replace it.
bool cannot_write(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
void flush(dorvex::FileSystem& files, int fd) {
  if (files.fdatasync(fd) != 0 && errno != EINVAL) fail(errno);
}

void rewind(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) fail(errno);
}

// `to` gets the whole of `from` and nothing after it, flushed.
void overwrite(dorvex::FileSystem& files, int from, int to, off_t size) {
  rewind(from);
  rewind(to);
  ByteCopier(files, from, to).move_exactly(static_cast<std::uint64_t>(size));
  if (files.ftruncate(to, size) != 0) fail(errno);
  flush(files, to);
}

PrivateFile keep_old_content(dorvex::FileSystem& files, int target_fd, const std::string& target, off_t size) {
  const auto beside = [&](std::string_view tag) { return dorvex::kept_copy_path(target, tag); };
  const auto elsewhere = [&](std::string_view tag) { return dorvex::kept_copy_path(in_temporary_folder(target), tag); };
  auto made = create_private_file(files, beside, 'k');
  if (const int* error = std::get_if<int>(&made); error != nullptr && (*error == EACCES || *error == EPERM)) {
    made = create_private_file(files, elsewhere, 'k');
  }
  if (const int* error = std::get_if<int>(&made)) fail(*error);
  PrivateFile kept = std::move(std::get<PrivateFile>(made));
  try {
    overwrite(files, target_fd, kept.fd.get(), size);
  } catch (const FsError&) {
    files.unlink(AT_FDCWD, kept.path.c_str());  // the target is untouched; the copy is of no use
    throw;
  }
  return kept;
}

}  // namespace

bool write_in_place(dorvex::FileSystem& files, int part_fd, const std::string& target, mode_t mode,
                    const std::optional<FileTimes>& times) {
  const dorvex::UniqueFd target_fd(files.open(AT_FDCWD, target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!target_fd) {
    if (cannot_write(errno)) return false;
    fail(errno);
  }
  struct stat old {};
  if (::fstat(target_fd.get(), &old) != 0) fail(errno);
  if (!S_ISREG(old.st_mode)) fail(EACCES);
  // No status flag but O_NONBLOCK was asked for, so clearing them all clears just that one.
  if (::fcntl(target_fd.get(), F_SETFL, 0) != 0) fail(errno);
  struct stat finished {};
  if (::fstat(part_fd, &finished) != 0) fail(errno);

  const PrivateFile kept = keep_old_content(files, target_fd.get(), target, old.st_size);
  try {
    overwrite(files, part_fd, target_fd.get(), finished.st_size);
  } catch (const FsError&) {
    try {
      overwrite(files, kept.fd.get(), target_fd.get(), old.st_size);
    } catch (const FsError&) {
      throw FsError::old_kept(kept.path);
    }
    files.unlink(AT_FDCWD, kept.path.c_str());  // the old content is back in place
    throw;
  }
  files.unlink(AT_FDCWD, kept.path.c_str());  // the new content is in place and flushed
  if (times) ::futimens(target_fd.get(), times->data());  // the content is right either way
  // Not ours to change where another user owns the file: it keeps its mode, as with cp.
  if ((old.st_mode & 0777) != (mode & 0777)) files.fchmod(target_fd.get(), mode & 0777);
  return true;
}

}  // namespace qv
