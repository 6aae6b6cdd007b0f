#include "base/dead_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "base/process_start.h"
#include "base/temporary_name.h"
#include "base/unique_dir.h"
#include "base/unique_fd.h"

namespace dorvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLookAgainAfter = std::chrono::minutes(1);
constexpr std::size_t kMostRemembered = 4096;

// The only shared state here: when each folder was last looked at, by its path.
bool due_for_a_look(std::string_view folder) {
  static std::mutex mutex;
  static std::map<std::string, Clock::time_point, std::less<>> looked;
  const std::lock_guard lock(mutex);
  const auto now = Clock::now();
  const auto found = looked.find(folder);
  if (found != looked.end()) {
    if (now - found->second < kLookAgainAfter) return false;
    found->second = now;
    return true;
  }
  if (looked.size() >= kMostRemembered) {
    std::erase_if(looked, [now](const auto& each) { return now - each.second >= kLookAgainAfter; });
  }
  looked.emplace(folder, now);
  return true;
}

// Without /proc no owner can be told from a dead one.
bool owners_can_be_told() { return this_process().start_ticks != 0; }

void remove_in(FileSystem& files, int folder_fd) {
  UniqueFd listing(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueDir dir(listing ? ::fdopendir(listing.get()) : nullptr);
  if (!dir) return;
  listing.release();  // the folder stream owns it now
  std::map<std::tuple<std::uint32_t, pid_t, std::uint64_t>, bool> gone;
  while (const dirent* entry = ::readdir(dir.get())) {
    const auto owner = temporary_owner(entry->d_name);
    if (!owner) continue;
    const auto [known, fresh] = gone.try_emplace({owner->host, owner->pid, owner->start_ticks}, false);
    if (fresh) known->second = has_ended(*owner);
    struct stat info {};
    if (!known->second || ::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    files.unlink(::dirfd(dir.get()), entry->d_name);
  }
}

// A folder reached through a descriptor (/proc/self/fd/N) is known by where it lies: other folders take the same
// number in turn.
std::string known_as(const std::string& folder) {
  if (!folder.starts_with("/proc/self/fd/")) return folder;
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
  return real ? std::string(real.get()) : folder;
}

}  // namespace

bool has_ended(const TemporaryOwner& owner) {
  // Only this machine's processes can be looked up; a shared folder may hold files another one still writes.
  if (!owners_can_be_told() || owner.host != this_process().host) return false;
  const ProcessStart start = process_start(owner.pid);
  if (start.state == ProcessStart::State::gone) return true;
  // A process that got the owner's pid later started at another time; an owner that could not learn its own
  // start time is taken for running as long as its pid is.
  return start.state == ProcessStart::State::running && owner.start_ticks != 0 && start.ticks != owner.start_ticks;
}

void remove_dead_temporaries(FileSystem& files, int folder_fd, std::string_view folder) {
  if (owners_can_be_told() && due_for_a_look(folder)) remove_in(files, folder_fd);
}

void remove_dead_temporaries_beside(FileSystem& files, std::string_view path,
                                    const std::function<void(const std::string& folder)>& first) {
  if (!owners_can_be_told()) return;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(path.substr(0, slash));
  if (!due_for_a_look(known_as(folder))) return;
  if (first) first(folder);
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) remove_in(files, fd.get());
}

}  // namespace dorvex
