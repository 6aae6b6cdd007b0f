// A FileSystem that passes every call to the system's own, except the ones a test tells it to fail: the Nth
// call of one kind (counted from when it is told) fails with the chosen errno and never reaches the system. A
// test may also have something done just before the Nth call of a kind, such as a cancel, or have every read
// answer less than asked, as a pipe or a network file system may. Thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "base/file_system.h"

namespace qv::testing {

class FaultyFileSystem final : public dorvex::FileSystem {
 public:
  enum class Call {
    open, write, copy_range, fsync, fdatasync, rename, unlink, rename_noreplace, link,
    fchmod, fchown, ftruncate, read_dir, read,
  };
  static constexpr std::size_t kCallKinds = 14;

  struct Fault {
    Call call;
    unsigned nth;  // from 1
    int error;
  };

  // Replaces the faults and actions still pending and starts counting every kind of call afresh.
  void fail(std::vector<Fault> faults);
  // Runs `action` just before the nth call of `call` (counted as for faults) goes on.
  void before(Call call, unsigned nth, std::function<void()> action);
  // Has every read ask the system for at most `bytes`, until fail() is called.
  void shorten_reads(std::size_t bytes);
  // Calls of one kind since the last fail(), failed ones included.
  unsigned calls(Call call) const;
  // Has `watch` see the path and flags of every open before it goes on (or fails), until fail() is called;
  // it may put something at that path first.
  void watch_opens(std::function<void(const char* path, int flags)> watch);

  int open(int folder_fd, const char* path, int flags, mode_t mode) override;
  ssize_t write(int fd, const void* bytes, std::size_t size) override;
  ssize_t copy_range(int from_fd, int to_fd, std::size_t size) override;
  int fsync(int fd) override;
  int fdatasync(int fd) override;
  int rename(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override;
  int unlink(int folder_fd, const char* path) override;
  int rename_noreplace(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override;
  int link(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int ftruncate(int fd, off_t length) override;
  struct dirent* read_dir(DIR* folder) override;
  ssize_t read(int fd, void* bytes, std::size_t size) override;

 private:
  // Counts the call; true with errno set when it is to fail.
  bool fails(Call call);

  struct Action {
    Call call;
    unsigned nth;
    std::function<void()> run;
  };

  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  std::vector<Action> actions_;
  std::function<void(const char*, int)> watch_opens_;
  std::array<unsigned, kCallKinds> counts_{};
  std::size_t longest_read_ = 0;  // 0: as asked
};

}  // namespace qv::testing
