/*
 * Each override forwards its call unchanged to the wrapped seam. It then passes the answer through
 * told, which calls the listener once the call has returned, whether it failed or not, and hands
 * the same answer back.
 */
#include "lib/answered_file_system.h"

#include <cerrno>

namespace qv {

// errno is saved before the listener runs and restored after it, since the listener may make calls
// of its own that overwrite it. Without this, a caller checking errno after a failed open or write
// would read the listener's error instead.
template <typename Answer>
Answer AnsweredFileSystem::told(Answer answer) {
  const int error = errno;  // the caller reads it after a failed call
  answered_();
  errno = error;
  return answer;
}

int AnsweredFileSystem::open(int folder_fd, const char* path, int flags, mode_t mode) {
  return told(inner_.open(folder_fd, path, flags, mode));
}

ssize_t AnsweredFileSystem::write(int fd, const void* bytes, std::size_t size) {
  return told(inner_.write(fd, bytes, size));
}

ssize_t AnsweredFileSystem::copy_range(int from_fd, int to_fd, std::size_t size) {
  return told(inner_.copy_range(from_fd, to_fd, size));
}

int AnsweredFileSystem::fsync(int fd) { return told(inner_.fsync(fd)); }

int AnsweredFileSystem::fdatasync(int fd) { return told(inner_.fdatasync(fd)); }

int AnsweredFileSystem::rename(int from_folder_fd, const char* from, int to_folder_fd, const char* to) {
  return told(inner_.rename(from_folder_fd, from, to_folder_fd, to));
}

int AnsweredFileSystem::rename_noreplace(int from_folder_fd, const char* from, int to_folder_fd, const char* to) {
  return told(inner_.rename_noreplace(from_folder_fd, from, to_folder_fd, to));
}

int AnsweredFileSystem::link(int from_folder_fd, const char* from, int to_folder_fd, const char* to) {
  return told(inner_.link(from_folder_fd, from, to_folder_fd, to));
}

int AnsweredFileSystem::unlink(int folder_fd, const char* path) { return told(inner_.unlink(folder_fd, path)); }

ssize_t AnsweredFileSystem::read(int fd, void* bytes, std::size_t size) {
  return told(inner_.read(fd, bytes, size));
}

int AnsweredFileSystem::fchmod(int fd, mode_t mode) { return told(inner_.fchmod(fd, mode)); }

int AnsweredFileSystem::fchown(int fd, uid_t owner, gid_t group) { return told(inner_.fchown(fd, owner, group)); }

int AnsweredFileSystem::ftruncate(int fd, off_t length) { return told(inner_.ftruncate(fd, length)); }

// A null answer is passed back as the inner seam gave it, and the listener still runs for it.
struct dirent* AnsweredFileSystem::read_dir(DIR* folder) { return told(inner_.read_dir(folder)); }

}  // namespace qv
