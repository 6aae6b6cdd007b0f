/*
 * Moves bytes between two open files. move tries the seam's in-kernel range copy and, after the
 * first error saying these files cannot be copied there, uses an 8 MiB buffer for the rest of the
 * copier's life. move_exactly repeats move for a fixed size, and write_all continues short writes.
 */
#include "fsops/byte_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fsops/fs_error.h"

namespace qv {
namespace {

constexpr std::size_t kBufferBytes = 8u << 20;

// The errors by which the kernel refuses a range copy between these two files: the buffer takes
// over, while any other error fails the move.
bool copy_range_unsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

std::size_t ByteCopier::move(std::size_t most) {
  while (in_kernel_) {
    const ssize_t moved = files_.copy_range(from_, to_, most);
    if (moved >= 0) return static_cast<std::size_t>(moved);
    if (errno == EINTR) continue;
    if (!copy_range_unsupported(errno)) fail(errno);
    in_kernel_ = false;
  }
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferBytes);
  const std::size_t wanted = std::min(most, kBufferBytes);
  for (;;) {
    const ssize_t got = ::read(from_, buffer_.get(), wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(errno);
    write_all(files_, to_, buffer_.get(), static_cast<std::size_t>(got));
    return static_cast<std::size_t>(got);
  }
}

void ByteCopier::move_exactly(std::uint64_t size) {
  while (size > 0) {
    const std::size_t moved = move(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBufferBytes)));
    // Without this, a source that ends before `size` bytes would loop forever.
    if (moved == 0) fail(EIO);
    size -= moved;
  }
}

void start_write_back(int fd, std::uint64_t offset, std::uint64_t length) {
  ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

void write_all(dorvex::FileSystem& files, int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = files.write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace qv
