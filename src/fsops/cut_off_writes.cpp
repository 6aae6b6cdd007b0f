#include "fsops/cut_off_writes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/dead_temporaries.h"
#include "base/temporary_name.h"
#include "base/unique_dir.h"
#include "base/unique_fd.h"
#include "fsops/folders.h"
#include "fsops/in_place_journal.h"
#include "fsops/in_place_write.h"

namespace qv {
namespace {

[[noreturn]] void fail(int error) { throw FsError::system(error); }

// The files an entry names are this user's own; anything else found at their names stays.
void remove_own(dorvex::FileSystem& files, const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
    files.unlink(AT_FDCWD, path.c_str());
  }
}

std::mutex& queue_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<RestoredWrite>& queue() {
  static std::vector<RestoredWrite> outcomes;
  return outcomes;
}

void tell(RestoredWrite outcome) {
  const std::lock_guard lock(queue_mutex());
  queue().push_back(std::move(outcome));
}

// The kept content back into the file; false, with nothing written, when another file took its name since.
// Throws FsError.
bool put_back(dorvex::FileSystem& files, int kept_fd, const JournalRecord& entry) {
  const dorvex::UniqueFd target(
      files.open(AT_FDCWD, entry.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!target) fail(errno);
  struct stat found {};
  struct stat kept {};
  if (::fstat(target.get(), &found) != 0 || ::fstat(kept_fd, &kept) != 0) fail(errno);
  if (!S_ISREG(found.st_mode) || found.st_dev != entry.device || found.st_ino != entry.inode) return false;
  if (::fcntl(target.get(), F_SETFL, 0) != 0) fail(errno);
  replace_content(files, kept_fd, target.get(), static_cast<std::uint64_t>(kept.st_size));
  // the kept copy carries the times the file had before the write
  const struct timespec times[2] = {kept.st_atim, kept.st_mtim};
  ::futimens(target.get(), times);
  return true;
}

// Acts on the entry `name` of a process that has ended, unless another restore holds it or, given `folder`,
// its file lies elsewhere.
void restore_entry(dorvex::FileSystem& files, int journal_fd, const char* name, const std::string* folder) {
  const dorvex::UniqueFd fd(files.open(journal_fd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  struct stat info {};
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &info) != 0 || info.st_nlink == 0 ||
      !S_ISREG(info.st_mode)) {
    return;  // gone meanwhile, or taken by another restore
  }
  const std::optional<JournalRecord> entry = read_journal_entry(fd.get());
  if (folder != nullptr && (!entry || parent_folder(entry->target) != *folder)) return;
  const auto forget = [&] { files.unlink(journal_fd, name); };
  if (!entry || entry->state != JournalState::overwriting) {
    // The file was never touched; what the write had made of the copy is of no use.
    if (entry) {
      remove_own(files, entry->kept);
      remove_own(files, entry->part);
    }
    return forget();
  }
  const dorvex::UniqueFd kept(files.open(AT_FDCWD, entry->kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!kept && errno == ENOENT) {
    // The copy goes only once the new content is complete and flushed in the file.
    remove_own(files, entry->part);
    return forget();
  }
  bool put = false;
  try {
    if (!kept) fail(errno);
    put = put_back(files, kept.get(), *entry);
  } catch (const FsError&) {
    // Tried again at the next start; the copy stays meanwhile.
    return tell({entry->target, FsError::old_kept(entry->kept)});
  }
  if (!put) {
    // Another file took the name: the old content is not its own, and stays in the copy.
    forget();
    return tell({entry->target, FsError::old_kept(entry->kept)});
  }
  files.unlink(AT_FDCWD, entry->kept.c_str());
  remove_own(files, entry->part);
  forget();
  tell({entry->target, std::nullopt});
}

}  // namespace

void restore_cut_off_writes(dorvex::FileSystem& files, const std::string* folder) {
  const auto journal = journal_folder();
  if (!journal) return;
  dorvex::UniqueDir listing(::opendir(journal->c_str()));
  if (!listing) return;
  while (const dirent* found = files.read_dir(listing.get())) {
    const auto owner = dorvex::marked_owner(found->d_name);
    if (owner && dorvex::has_ended(*owner)) restore_entry(files, ::dirfd(listing.get()), found->d_name, folder);
  }
}

std::vector<RestoredWrite> take_restored_writes() {
  const std::lock_guard lock(queue_mutex());
  return std::exchange(queue(), {});
}

}  // namespace qv
