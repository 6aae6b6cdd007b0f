#include "fsops/in_place_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/temporary_name.h"
#include "base/unique_fd.h"
#include "fsops/byte_copy.h"
#include "fsops/file_identity.h"
#include "fsops/folders.h"
#include "fsops/fs_error.h"
#include "fsops/in_place_journal.h"
#include "fsops/kept_copy_name.h"
#include "fsops/private_file.h"

namespace qv {
namespace {

// Errors of opening the target that mean it cannot be written in place; the caller may still replace it.
bool cannot_write(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// The identity of the file open as `fd`. Throws FsError.
FileIdentity identity_of(int fd) {
  const auto found = found_file(fd);
  if (!found) fail(errno);
  return found->identity;
}

// Beside the target where its folder takes new files, else in the user's state folder.
std::string kept_copy_path(const std::string& target, bool folder_takes_files, std::string_view tag) {
  if (folder_takes_files) return kept_copy_beside(target, tag);
  const std::size_t slash = target.rfind('/');
  return kept_copy_beside(kept_copies_folder() + "/" + target.substr(slash + 1), tag);
}

// The old content copied aside and flushed, with the name it has in its folder; it takes the file's times, which
// a restore gives back.
void keep_old_content(dorvex::FileSystem& files, int target_fd, const struct stat& old, const PrivateFile& kept) {
  replace_content(files, target_fd, kept.fd.get(), static_cast<std::uint64_t>(old.st_size));
  const struct timespec times[2] = {old.st_atim, old.st_mtim};
  ::futimens(kept.fd.get(), times);
  if (const int error = dorvex::flush_folder(files, parent_folder(kept.path).c_str())) fail(error);
}

// The file open as `fd` is the one the write looked at (and the base, unchanged), and unchanged since `old`.
void check_still_checked(int fd, const InPlaceTarget& target, const struct stat& old) {
  const bool checked = old.st_dev == target.checked.st_dev && old.st_ino == target.checked.st_ino;
  if (!checked || !unchanged_since(fd, old)) throw FsError::base_changed(target.path);
  if (target.base) target.base->check_unchanged(target.path);
}

}  // namespace

void replace_content(dorvex::FileSystem& files, int from, int to, std::uint64_t size) {
  if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) fail(errno);
  ByteCopier(files, from, to).move_exactly(size);
  if (files.ftruncate(to, static_cast<off_t>(size)) != 0) fail(errno);
  // EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
  if (files.fdatasync(to) != 0 && errno != EINVAL) fail(errno);
}

bool write_in_place(dorvex::FileSystem& files, const InPlaceSource& source, const InPlaceTarget& target_file,
                    mode_t mode, const std::optional<FileTimes>& times) {
  const std::string& target = target_file.path;
  const dorvex::UniqueFd target_fd(files.open(AT_FDCWD, target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!target_fd) {
    if (cannot_write(errno)) return false;
    fail(errno);
  }
  struct stat old {};
  if (::fstat(target_fd.get(), &old) != 0) fail(errno);
  if (!S_ISREG(old.st_mode)) fail(EACCES);
  // Another file put at the name since the write looked at it is not the one it decided to write in place.
  check_still_checked(target_fd.get(), target_file, old);
  // No status flag but O_NONBLOCK was asked for, so clearing them all clears just that one.
  if (::fcntl(target_fd.get(), F_SETFL, 0) != 0) fail(errno);
  struct stat finished {};
  if (::fstat(source.fd, &finished) != 0) fail(errno);

  // The entry, the part file and the kept copy carry one process mark and tag, which a restore asks of them all.
  const std::string part_name = source.path.substr(source.path.rfind('/') + 1);
  const auto entry_name = dorvex::temporary_marked_tag(part_name);
  if (!entry_name) fail(EINVAL);
  // The journal names the copy before it exists, so that no copy is ever left that nothing names.
  const std::string kept_path =
      kept_copy_path(target, source.beside_target, std::string(*entry_name) + dorvex::unpredictable_tag('k'));
  JournalEntry journal(files, *entry_name, target, identity_of(target_fd.get()), kept_path, source.path,
                       identity_of(source.fd));
  auto made = create_private_file(files, [&kept_path](std::string_view) { return kept_path; }, 'k');
  if (const int* error = std::get_if<int>(&made)) fail(*error);
  const PrivateFile kept = std::move(std::get<PrivateFile>(made));
  try {
    journal.kept_made(identity_of(kept.fd.get()));
    keep_old_content(files, target_fd.get(), old, kept);
    // A change made while the copy was made is not in it: written over, it would be lost with the copy.
    check_still_checked(target_fd.get(), target_file, old);
    journal.overwriting();
  } catch (const FsError&) {
    files.unlink(AT_FDCWD, kept.path.c_str());  // the target is untouched; the copy is of no use
    throw;
  }
  try {
    replace_content(files, source.fd, target_fd.get(), static_cast<std::uint64_t>(finished.st_size));
  } catch (const FsError&) {
    try {
      replace_content(files, kept.fd.get(), target_fd.get(), static_cast<std::uint64_t>(old.st_size));
    } catch (const FsError&) {
      throw FsError::old_kept(kept.path);  // the journal goes: the user is told where the old content is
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
