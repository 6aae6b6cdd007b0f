#include "fsops/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "fsops/fs_error.h"
#include "fsops/place_if_free.h"
#include "util/dead_temporaries.h"
#include "util/temporary_name.h"

namespace qv {
namespace {

constexpr std::size_t kLongestWriteTag = 32;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool all_alnum(std::string_view tag) { return std::all_of(tag.begin(), tag.end(), is_ascii_alnum); }

[[noreturn]] void fail(int error) { throw FsError::system(error); }

// Freeing the blocks of a file this large can take most of a second (longer where the file system discards
// them); a command that replaces one need not wait for it.
constexpr off_t kSlowToFree = 64 << 20;

// A hold on the file at `path` when it is slow to free, so that it is freed when the hold goes rather than inside
// the rename that replaces it; else none.
dorvex::UniqueFd hold_if_slow_to_free(const std::string& path) {
  dorvex::UniqueFd held(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!held || ::fstat(held.get(), &info) != 0 || info.st_size < kSlowToFree) return {};
  return held;
}

void let_go_later(dorvex::UniqueFd replaced) {
  if (replaced) std::thread([held = std::move(replaced)] {}).detach();
}

// The only shared state of the copy path: every piece-wise copy takes its own number.
std::atomic<std::uint64_t> g_copy_counter{1};

}  // namespace

std::string part_file_path(const std::string& target, std::string_view tag) {
  return dorvex::temporary_path(target, tag);
}

bool is_write_tag(std::string_view tag) {
  return !tag.empty() && tag.size() <= kLongestWriteTag && all_alnum(tag);
}

bool is_abort_tag(std::string_view tag) { return !tag.empty() && all_alnum(tag); }

std::string next_copy_tag() {
  static const pid_t process = ::getpid();
  const std::uint64_t number = g_copy_counter.fetch_add(1, std::memory_order_relaxed);
  char tag[40];
  std::snprintf(tag, sizeof tag, "c%llx%llx", static_cast<unsigned long long>(process),
                static_cast<unsigned long long>(number));
  return tag;
}

PartFile::PartFile(dorvex::FileSystem& files, std::string path, Start start) : files_(files), path_(std::move(path)) {
  if (start == Start::afresh) dorvex::remove_dead_temporaries_beside(files_, path_);
  const int how = start == Start::afresh ? O_CREAT | O_TRUNC : O_APPEND;
  fd_.reset(files_.open(AT_FDCWD, path_.c_str(), O_WRONLY | how | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd_) {
    const int error = errno;
    // A regular file of this name holds the earlier pieces of a write that cannot go on. A link, a FIFO or
    // anything else that cannot be opened as a regular file is not our part file, so it is left alone.
    struct stat existing {};
    if (::lstat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) files_.unlink(AT_FDCWD, path_.c_str());
    fail(error);
  }
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0 || !S_ISREG(info.st_mode)) fail(EACCES);
  // Of the status flags asked for, all but O_NONBLOCK stay.
  if (::fcntl(fd_.get(), F_SETFL, how & O_APPEND) != 0) {
    const int error = errno;
    files_.unlink(AT_FDCWD, path_.c_str());  // ours, but unusable
    fail(error);
  }
}

PartFile::~PartFile() {
  if (keep_on_disk_) return;
  fd_.reset();
  files_.unlink(AT_FDCWD, path_.c_str());  // cleanup on a path that already failed; its own error would hide the first
}

void PartFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = files_.write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

void PartFile::set_mode(mode_t mode) { ::fchmod(fd_.get(), mode & 0777); }

void PartFile::set_times(const struct timespec& access, const struct timespec& modification) {
  const struct timespec times[2] = {access, modification};
  ::futimens(fd_.get(), times);
}

void PartFile::keep() {
  fd_.reset();
  keep_on_disk_ = true;
}

void PartFile::commit(const std::string& target, bool replaces_existing) {
  // EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
  if (replaces_existing && files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) {
    fail(errno);  // the destructor deletes the part file
  }
  fd_.reset();
  dorvex::UniqueFd replaced = replaces_existing ? hold_if_slow_to_free(target) : dorvex::UniqueFd();
  if (files_.rename(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str()) != 0) fail(errno);
  keep_on_disk_ = true;
  let_go_later(std::move(replaced));
}

bool PartFile::commit_if_free(const std::string& target) {
  fd_.reset();
  if (!place_if_free(files_, path_, target)) return false;
  keep_on_disk_ = true;
  return true;
}

}  // namespace qv
