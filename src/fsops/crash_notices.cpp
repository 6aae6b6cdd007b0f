#include "fsops/crash_notices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include "base/dead_temporaries.h"
#include "base/file_system.h"
#include "base/temporary_name.h"
#include "base/unique_dir.h"
#include "base/unique_fd.h"
#include "common/user_folders.h"
#include "fsops/byte_copy.h"
#include "fsops/folders.h"

namespace qv {
namespace {

// Far beyond a notice of a few paths; anything longer is not one of ours.
constexpr off_t kLongestNotice = 1 << 20;

// The one piece of shared state here.
struct Notices {
  std::mutex mutex;
  std::set<std::string, std::less<>> handed_out;
  std::vector<WaitingNotice> unstored;  // where the state folder could not take them
  std::uint64_t told_unprotected = 0;   // for the ids of those notices
  bool unprotected_told = false;
};

Notices& notices() {
  static Notices shared;
  return shared;
}

std::optional<std::string> notices_folder() {
  const auto state = user_state_folder();
  if (!state) return std::nullopt;
  return *state + "/notices";
}

bool is_own(const dorvex::TemporaryOwner& owner) {
  const dorvex::TemporaryOwner self = dorvex::this_process();
  return owner.host == self.host && owner.pid == self.pid && owner.start_ticks == self.start_ticks;
}

// The notice as the file `id` in the notices folder, flushed; false where it cannot be. Written under a hidden
// name first, so that a reader never meets half of it.
bool store(std::string_view id, const CrashNotice& notice) {
  const auto folder = notices_folder();
  if (!folder) return false;
  dorvex::FileSystem& files = dorvex::system_file_system();
  const std::string path = *folder + "/" + std::string(id);
  const std::string part = *folder + "/." + std::string(id);
  try {
    create_folders(*folder);
    const dorvex::UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return false;
    const std::string text = crash_notice_text(notice);
    write_all(files, fd.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
    if (::fdatasync(fd.get()) != 0 && errno != EINVAL) fail(errno);
  } catch (const FsError&) {
    ::unlink(part.c_str());
    return false;
  }
  if (::rename(part.c_str(), path.c_str()) != 0) {
    ::unlink(part.c_str());
    return false;
  }
  dorvex::flush_folder(files, folder->c_str());
  return true;
}

void tell_locked(Notices& shared, std::string_view id, const CrashNotice& notice) {
  if (store(id, notice)) return;
  std::erase_if(shared.unstored, [id](const WaitingNotice& waiting) { return waiting.id == id; });
  shared.unstored.push_back({std::string(id), notice});
}

std::optional<std::string> read_notice_text(int folder_fd, const char* name) {
  const dorvex::UniqueFd fd(::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLongestNotice) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t read = ::read(fd.get(), text.data() + got, text.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return std::nullopt;
    got += static_cast<std::size_t>(read);
  }
  return text;
}

struct Stored {
  struct timespec written;
  WaitingNotice waiting;
};

// The stored notices this process may hand out now: its own (but those it keeps pending) and those of processes
// that have ended. A notice that cannot be read, of a process that has ended, was cut off while it was written:
// it goes.
std::vector<Stored> stored_to_hand_out(const Notices& shared) {
  std::vector<Stored> found;
  const auto folder = notices_folder();
  if (!folder) return found;
  const dorvex::UniqueDir listing(::opendir(folder->c_str()));
  if (!listing) return found;
  const int folder_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const char* name = entry->d_name;
    const auto owner = dorvex::marked_owner(name);
    if (!owner || shared.handed_out.contains(std::string_view(name))) continue;
    const bool own = is_own(*owner);
    const bool ended = !own && dorvex::has_ended(*owner);
    if (!own && !ended) continue;
    const auto text = read_notice_text(folder_fd, name);
    const auto notice = text ? parse_crash_notice(*text) : std::nullopt;
    if (!notice) {
      if (ended) ::unlinkat(folder_fd, name, 0);
      continue;
    }
    const bool pending = notice->failure && notice->failure->fault() == FsFault::cut_unjournaled;
    if (pending && !ended) continue;
    struct stat info {};
    if (::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    found.push_back({info.st_mtim, {name, *notice}});
  }
  std::sort(found.begin(), found.end(), [](const Stored& a, const Stored& b) {
    return std::pair(a.written.tv_sec, a.written.tv_nsec) < std::pair(b.written.tv_sec, b.written.tv_nsec);
  });
  return found;
}

}  // namespace

void tell(std::string_view id, const CrashNotice& notice) {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  tell_locked(shared, id, notice);
}

void tell_unprotected(const std::string& target, int error) {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  // A journal that cannot be written stays so for every later write: one word about it is enough.
  if (std::exchange(shared.unprotected_told, true)) return;
  const std::string id = dorvex::process_mark() + "u" + std::to_string(++shared.told_unprotected);
  tell_locked(shared, id, {target, FsError::unprotected(error)});
}

void journal_works() {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  shared.unprotected_told = false;
}

PendingNotice::PendingNotice(std::string id, const CrashNotice& notice) {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  const auto folder = notices_folder();
  if (folder && store(id, notice)) path_ = *folder + "/" + id;
}

PendingNotice::~PendingNotice() {
  if (path_.empty()) return;
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  ::unlink(path_.c_str());
}

std::vector<WaitingNotice> take_crash_notices() {
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  std::vector<WaitingNotice> taken;
  for (Stored& stored : stored_to_hand_out(shared)) {
    shared.handed_out.insert(stored.waiting.id);
    taken.push_back(std::move(stored.waiting));
  }
  for (WaitingNotice& waiting : std::exchange(shared.unstored, {})) taken.push_back(std::move(waiting));
  return taken;
}

void crash_notice_shown(std::string_view id) {
  const auto folder = notices_folder();
  // Only a name a notice may have: nothing outside the folder, nor a hidden one being written.
  if (!folder || !dorvex::marked_owner(id)) return;
  Notices& shared = notices();
  const std::lock_guard lock(shared.mutex);
  ::unlink((*folder + "/" + std::string(id)).c_str());
}

}  // namespace qv
