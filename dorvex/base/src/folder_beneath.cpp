/*
 * Opens a folder below a root descriptor while refusing every symbolic link on the way. With
 * openat2, the components are packed into as few paths as fit and each path is opened under
 * RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS. Otherwise one component at a time is opened with
 * O_NOFOLLOW. The folders on the way are opened as O_PATH and only the last one gets the caller's
 * mode. The first ENOSYS is remembered process-wide, so later calls go stepwise at once.
 */
#include "base/folder_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace dorvex {
namespace {

// The longest run of components one openat2 call takes, with room for its "/" and NUL.
constexpr std::size_t kLongestRun = PATH_MAX - 2;

// Set once the kernel has said it has no openat2; the steps are then taken one by one from the start.
std::atomic<bool> no_openat2{false};

int open_step(int folder_fd, const std::string& name, int mode) {
  // O_DIRECTORY fails on a component that is not a folder, and O_NOFOLLOW fails on one that is a
  // link.
  return ::openat(folder_fd, name.c_str(), mode | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int open_run(int folder_fd, const std::string& run, int mode) {
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(mode | O_DIRECTORY | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, folder_fd, run.c_str(), &how, sizeof how));
}

std::variant<UniqueFd, int> duplicate(int root_fd, int mode) {
  UniqueFd fd(::openat(root_fd, ".", mode | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  return fd;
}

}  // namespace

// EXDEV is counted too, as openat2 answers it under RESOLVE_BENEATH for a path that would lead out
// of the root.
bool is_not_a_folder_error(int error) { return error == ELOOP || error == ENOTDIR || error == EXDEV; }

std::variant<UniqueFd, int> open_folder_stepwise(int root_fd, std::span<const std::string> components, int mode) {
  if (components.empty()) return duplicate(root_fd, mode);
  UniqueFd folder;
  for (std::size_t at = 0; at < components.size(); ++at) {
    const int from = folder ? folder.get() : root_fd;
    // Moving `next` into `folder` closes the previous step's descriptor, so at most two are open
    // at a time.
    UniqueFd next(open_step(from, components[at], at + 1 == components.size() ? mode : O_PATH));
    if (!next) return errno;
    folder = std::move(next);
  }
  return folder;
}

std::variant<UniqueFd, int> open_folder_beneath(int root_fd, std::span<const std::string> components, int mode) {
  if (components.empty()) return duplicate(root_fd, mode);
  if (no_openat2.load(std::memory_order_relaxed)) return open_folder_stepwise(root_fd, components, mode);
  UniqueFd folder;
  std::size_t at = 0;
  while (at < components.size()) {
    std::string run = components[at++];
    // Joins components while the path fits; for example "a", "bb", "c" become the single path
    // "a/bb/c".
    while (at < components.size() && run.size() + 1 + components[at].size() <= kLongestRun) {
      run += '/';
      run += components[at++];
    }
    UniqueFd next(open_run(folder ? folder.get() : root_fd, run, at == components.size() ? mode : O_PATH));
    if (!next) {
      // Without openat2 the walk starts over from the root, dropping any folder already opened;
      // the earlier runs opened only O_PATH descriptors, so nothing is lost.
      if (errno != ENOSYS) return errno;
      no_openat2.store(true, std::memory_order_relaxed);
      return open_folder_stepwise(root_fd, components, mode);
    }
    folder = std::move(next);
  }
  return folder;
}

}  // namespace dorvex
