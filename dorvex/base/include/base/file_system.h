// The calls through which files are created, filled and put in place: the part files and copies of the core's
// file commands and the files the archiver writes, the folder reading of listings and the reading of the files a
// search looks into. One narrow seam, so that a test can make any single step fail (the Nth write with a full
// disk, the rename, a folder read part-way, a read that answers less than asked, ...) and check that nothing is
// lost or missed. Other reading, making folders and setting times call the system directly.
//
// Each call behaves as the system call it is named after: it answers what that call answers and sets errno when
// it fails. Paths are taken relative to `folder_fd` (AT_FDCWD for the current folder or an absolute path).
// Implementations are thread-safe.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>

namespace dorvex {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(int folder_fd, const char* path, int flags, mode_t mode) = 0;  // openat
  virtual ssize_t write(int fd, const void* bytes, std::size_t size) = 0;
  // copy_file_range from and to both files' current positions.
  virtual ssize_t copy_range(int from_fd, int to_fd, std::size_t size) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fdatasync(int fd) = 0;
  virtual int rename(int from_folder_fd, const char* from, int to_folder_fd, const char* to) = 0;  // renameat
  // renameat2 with RENAME_NOREPLACE: EEXIST when `to` exists; EINVAL where the file system cannot do it.
  virtual int rename_noreplace(int from_folder_fd, const char* from, int to_folder_fd, const char* to) = 0;
  virtual int link(int from_folder_fd, const char* from, int to_folder_fd, const char* to) = 0;  // linkat
  virtual int unlink(int folder_fd, const char* path) = 0;  // unlinkat of a file

  // These have the system's own calls unless a subclass says otherwise.
  virtual ssize_t read(int fd, void* bytes, std::size_t size);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int ftruncate(int fd, off_t length);
  // readdir: null with errno untouched at the end of the folder, null with errno set when reading fails.
  virtual struct dirent* read_dir(DIR* folder);
};

// The system's own calls.
FileSystem& system_file_system();

// Flushes the folder open as `folder_fd`, or the one at `path`, through `files`, so that the names made,
// replaced or removed in it outlast a power cut: 0, also where its file system cannot flush folders, else the
// errno.
int flush_folder(FileSystem& files, int folder_fd);
int flush_folder(FileSystem& files, const char* path);

}  // namespace dorvex
