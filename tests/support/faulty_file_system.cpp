/*
 * Passes each FileSystem call to the system's own once fails() has counted it under one mutex, run
 * any action set for that count and checked it against the faults. A matching fault sets errno and
 * answers the call's failure value (-1, or null for read_dir) without reaching the system. fail()
 * resets the counts, actions, open watch and read cap together, so a test calls it first and sets
 * the rest afterwards.
 */
#include "support/faulty_file_system.h"

#include <algorithm>
#include <cerrno>

namespace qv::testing {

void FaultyFileSystem::fail(std::vector<Fault> faults) {
  const std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
  actions_.clear();
  watch_opens_ = nullptr;
  // Counts restart at zero, so a fault or action for nth 1 matches the first call made after this.
  counts_.fill(0);
  longest_read_ = 0;
}

void FaultyFileSystem::shorten_reads(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  longest_read_ = bytes;
}

void FaultyFileSystem::before(Call call, unsigned nth, std::function<void()> action) {
  const std::lock_guard lock(mutex_);
  actions_.push_back({call, nth, std::move(action)});
}

void FaultyFileSystem::watch_opens(std::function<void(const char* path, int flags)> watch) {
  const std::lock_guard lock(mutex_);
  watch_opens_ = std::move(watch);
}

unsigned FaultyFileSystem::calls(Call call) const {
  const std::lock_guard lock(mutex_);
  return counts_[static_cast<std::size_t>(call)];
}

bool FaultyFileSystem::fails(Call call) {
  const std::lock_guard lock(mutex_);
  // Counts are per kind and the first call is 1, so an nth of 0 never matches. Actions run with
  // the lock held, so an action must not call back into this object.
  const unsigned count = ++counts_[static_cast<std::size_t>(call)];
  for (const Action& action : actions_) {
    if (action.call == call && action.nth == count) action.run();
  }
  // The first fault matching this kind and count wins; any action for the same count has already
  // run, so a test can act and fail on one call.
  const auto fault = std::find_if(faults_.begin(), faults_.end(),
                                  [&](const Fault& f) { return f.call == call && f.nth == count; });
  if (fault == faults_.end()) return false;
  errno = fault->error;
  return true;
}

int FaultyFileSystem::open(int folder_fd, const char* path, int flags, mode_t mode) {
  // The watch is copied under the lock and called outside it, so it may use files or this object;
  // it sees every open, also one that then fails.
  const auto watch = [this] {
    const std::lock_guard lock(mutex_);
    return watch_opens_;
  }();
  if (watch) watch(path, flags);
  return fails(Call::open) ? -1 : dorvex::system_file_system().open(folder_fd, path, flags, mode);
}

ssize_t FaultyFileSystem::write(int fd, const void* bytes, std::size_t size) {
  return fails(Call::write) ? -1 : dorvex::system_file_system().write(fd, bytes, size);
}

ssize_t FaultyFileSystem::copy_range(int from_fd, int to_fd, std::size_t size) {
  return fails(Call::copy_range) ? -1 : dorvex::system_file_system().copy_range(from_fd, to_fd, size);
}

int FaultyFileSystem::fsync(int fd) { return fails(Call::fsync) ? -1 : dorvex::system_file_system().fsync(fd); }

int FaultyFileSystem::fdatasync(int fd) {
  return fails(Call::fdatasync) ? -1 : dorvex::system_file_system().fdatasync(fd);
}

int FaultyFileSystem::rename(int from_folder_fd, const char* from, int to_folder_fd, const char* to) {
  return fails(Call::rename) ? -1 : dorvex::system_file_system().rename(from_folder_fd, from, to_folder_fd, to);
}

int FaultyFileSystem::unlink(int folder_fd, const char* path) {
  return fails(Call::unlink) ? -1 : dorvex::system_file_system().unlink(folder_fd, path);
}

int FaultyFileSystem::rename_noreplace(int from_folder_fd, const char* from, int to_folder_fd, const char* to) {
  return fails(Call::rename_noreplace)
             ? -1
             : dorvex::system_file_system().rename_noreplace(from_folder_fd, from, to_folder_fd, to);
}

int FaultyFileSystem::link(int from_folder_fd, const char* from, int to_folder_fd, const char* to) {
  return fails(Call::link) ? -1 : dorvex::system_file_system().link(from_folder_fd, from, to_folder_fd, to);
}

int FaultyFileSystem::fchmod(int fd, mode_t mode) {
  return fails(Call::fchmod) ? -1 : dorvex::system_file_system().fchmod(fd, mode);
}

int FaultyFileSystem::fchown(int fd, uid_t owner, gid_t group) {
  return fails(Call::fchown) ? -1 : dorvex::system_file_system().fchown(fd, owner, group);
}

int FaultyFileSystem::ftruncate(int fd, off_t length) {
  return fails(Call::ftruncate) ? -1 : dorvex::system_file_system().ftruncate(fd, length);
}

struct dirent* FaultyFileSystem::read_dir(DIR* folder) {
  return fails(Call::read_dir) ? nullptr : dorvex::system_file_system().read_dir(folder);
}

ssize_t FaultyFileSystem::read(int fd, void* bytes, std::size_t size) {
  if (fails(Call::read)) return -1;
  // A cap of 0 leaves reads as asked; with a cap of 10, a read asked for 65536 bytes gets at most
  // 10.
  const std::size_t longest = [this] {
    const std::lock_guard lock(mutex_);
    return longest_read_;
  }();
  return dorvex::system_file_system().read(fd, bytes, longest == 0 ? size : std::min(size, longest));
}

}  // namespace qv::testing
