/*
 * Routes file calls through an overridable FileSystem, whose default methods and the
 * LinuxFileSystem subclass map each call straight onto the system call of the same purpose.
 * system_file_system hands out one shared instance of that subclass. flush_folder sends only its
 * fsync through the given FileSystem and treats a file system that cannot flush folders as
 * success.
 */
#include "base/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace dorvex {

// The default bodies call the system directly, so a test subclass overrides only the steps it
// makes fail.
ssize_t FileSystem::read(int fd, void* bytes, std::size_t size) { return ::read(fd, bytes, size); }
int FileSystem::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int FileSystem::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
struct dirent* FileSystem::read_dir(DIR* folder) { return ::readdir(folder); }

namespace {

class LinuxFileSystem final : public FileSystem {
 public:
  int open(int folder_fd, const char* path, int flags, mode_t mode) override {
    return ::openat(folder_fd, path, flags, mode);
  }
  ssize_t write(int fd, const void* bytes, std::size_t size) override { return ::write(fd, bytes, size); }
  ssize_t copy_range(int from_fd, int to_fd, std::size_t size) override {
    // Null offsets make the kernel use both files' current positions and move them forward.
    return ::copy_file_range(from_fd, nullptr, to_fd, nullptr, size, 0);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  int fdatasync(int fd) override { return ::fdatasync(fd); }
  int rename(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override {
    return ::renameat(from_folder_fd, from, to_folder_fd, to);
  }
  int rename_noreplace(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override {
    return ::renameat2(from_folder_fd, from, to_folder_fd, to, RENAME_NOREPLACE);
  }
  int link(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override {
    return ::linkat(from_folder_fd, from, to_folder_fd, to, 0);
  }
  int unlink(int folder_fd, const char* path) override { return ::unlinkat(folder_fd, path, 0); }
};

}  // namespace

FileSystem& system_file_system() {
  // A function-local static, so it is built once, even when several threads call this at the same
  // time.
  static LinuxFileSystem files;
  return files;
}

int flush_folder(FileSystem& files, int folder_fd) {
  // EINVAL: a file system that cannot flush, which leaves nothing to wait for.
  return files.fsync(folder_fd) == 0 || errno == EINVAL ? 0 : errno;
}

int flush_folder(FileSystem& files, const char* path) {
  // The folder is opened directly, not through `files`; the fsync is the only step a test can make
  // fail here.
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  const int error = flush_folder(files, folder);
  ::close(folder);
  return error;
}

}  // namespace dorvex
