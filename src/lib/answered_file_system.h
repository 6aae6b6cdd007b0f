// A file-system seam that passes every call on to the seam it wraps and tells of each answer: how a command
// under the watch on file systems that may not answer (lib/silent_calls.h) hears that its file system answers
// while a write or a search goes on through the seam.
#pragma once

#include <functional>

#include "base/file_system.h"

namespace qv {

class AnsweredFileSystem final : public dorvex::FileSystem {
 public:
  // `answered` is called after each call, from the calling thread; `inner` must outlive this seam.
  AnsweredFileSystem(dorvex::FileSystem& inner, std::function<void()> answered)
      : inner_(inner), answered_(std::move(answered)) {}

  int open(int folder_fd, const char* path, int flags, mode_t mode) override;
  ssize_t write(int fd, const void* bytes, std::size_t size) override;
  ssize_t copy_range(int from_fd, int to_fd, std::size_t size) override;
  int fsync(int fd) override;
  int fdatasync(int fd) override;
  int rename(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override;
  int rename_noreplace(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override;
  int link(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override;
  int unlink(int folder_fd, const char* path) override;
  ssize_t read(int fd, void* bytes, std::size_t size) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int ftruncate(int fd, off_t length) override;
  struct dirent* read_dir(DIR* folder) override;

 private:
  // Passes `answer` on, its errno kept.
  template <typename Answer>
  Answer told(Answer answer);

  dorvex::FileSystem& inner_;
  const std::function<void()> answered_;
};

}  // namespace qv
