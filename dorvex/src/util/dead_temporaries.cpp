#include "util/dead_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <compare>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "util/process_start.h"
#include "util/temporary_name.h"
#include "util/unique_dir.h"
#include "util/unique_fd.h"

namespace dorvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLookAgainAfter = std::chrono::minutes(1);
constexpr std::size_t kMostRemembered = 4096;

// A folder, told apart from a later one that gets its inode number by its birth time where the file system
// keeps one.
struct FolderId {
  dev_t device;
  ino_t inode;
  std::int64_t born_seconds;
  std::uint32_t born_nanoseconds;
  auto operator<=>(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(int folder_fd) {
  struct statx info {};
  if (::statx(folder_fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_BTIME, &info) != 0) {
    return std::nullopt;
  }
  const bool born = (info.stx_mask & STATX_BTIME) != 0;
  return FolderId{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, born ? info.stx_btime.tv_sec : 0,
                  born ? info.stx_btime.tv_nsec : 0};
}

// The only shared state here: when each folder was last looked at.
bool due_for_a_look(const FolderId& folder) {
  static std::mutex mutex;
  static std::map<FolderId, Clock::time_point> looked;
  const std::lock_guard lock(mutex);
  const auto now = Clock::now();
  const auto [entry, fresh] = looked.try_emplace(folder, now);
  if (!fresh) {
    if (now - entry->second < kLookAgainAfter) return false;
    entry->second = now;
    return true;
  }
  if (looked.size() > kMostRemembered) {
    std::erase_if(looked, [now](const auto& each) { return now - each.second >= kLookAgainAfter; });
  }
  return true;
}

bool owner_is_gone(const TemporaryOwner& owner) {
  const ProcessStart start = process_start(owner.pid);
  if (start.state == ProcessStart::State::gone) return true;
  // A process that got the owner's pid later started at another time; an owner that could not learn its own
  // start time is taken for running as long as its pid is.
  return start.state == ProcessStart::State::running && owner.start_ticks != 0 && start.ticks != owner.start_ticks;
}

}  // namespace

void remove_dead_temporaries(FileSystem& files, int folder_fd) {
  // Without /proc no owner can be told from a dead one.
  if (this_process().start_ticks == 0) return;
  const auto folder = folder_id(folder_fd);
  if (!folder || !due_for_a_look(*folder)) return;
  UniqueFd listing(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueDir dir(listing ? ::fdopendir(listing.get()) : nullptr);
  if (!dir) return;
  listing.release();  // the folder stream owns it now
  std::map<std::pair<pid_t, std::uint64_t>, bool> gone;
  while (const dirent* entry = ::readdir(dir.get())) {
    const auto owner = temporary_owner(entry->d_name);
    if (!owner) continue;
    const auto [known, fresh] = gone.try_emplace({owner->pid, owner->start_ticks}, false);
    if (fresh) known->second = owner_is_gone(*owner);
    struct stat info {};
    if (!known->second || ::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    files.unlink(::dirfd(dir.get()), entry->d_name);
  }
}

void remove_dead_temporaries_beside(FileSystem& files, std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(path.substr(0, slash));
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) remove_dead_temporaries(files, fd.get());
}

}  // namespace dorvex
