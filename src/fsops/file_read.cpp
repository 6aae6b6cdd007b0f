#include "fsops/file_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>

#include "fsops/fs_error.h"

namespace qv {
namespace {

// Bytes of one read call, retried when interrupted; 0 at the end of the file.
std::size_t read_some(int fd, std::uint8_t* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw FsError::system(errno);
  }
}

constexpr std::size_t kHugePage = 2u << 20;
// The most read at a time when each piece is heard of: a slow disk still answers within a second or so.
constexpr std::size_t kHeardPiece = 1u << 20;

// A zeroed buffer whose whole 2 MiB stretches may be backed by huge pages. The advice matters on virtual
// machines, where faulting in 4 KiB pages one by one can cost far more than reading the file.
Bytes reply_buffer(std::size_t size) {
  Bytes buffer;
  buffer.reserve(size);
  if (size >= 2 * kHugePage) {
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    // Advice only: where it is refused the buffer just takes ordinary pages.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  buffer.resize(size);
  return buffer;
}

// With memory overcommitted, allocating a buffer larger than the machine's memory may succeed, and reading
// into it would then take all of it.
void check_memory_for(std::uint64_t size) {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0 && size > static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)) {
    throw std::bad_alloc();
  }
}

OpenedFile open_file_to_read(const std::string& path, bool follow_link) {
  struct stat info {};
  if ((follow_link ? ::stat : ::lstat)(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw FsError(FsFault::is_folder);
  }
  return follow_link ? open_regular_file(path) : open_regular_file_at(AT_FDCWD, path);
}

}  // namespace

FileReading::FileReading(const std::string& path, std::optional<std::uint64_t> limit, std::uint64_t offset,
                         bool follow_link)
    : file_(open_file_to_read(path, follow_link)), left_(limit.value_or(std::numeric_limits<std::uint64_t>::max())) {
  const auto length = static_cast<std::uint64_t>(file_.info.st_size);
  // nothing lies at or beyond the end; a seek that far may even be refused
  if (offset >= length && offset > 0) left_ = 0;
  else if (offset > 0 && ::lseek(file_.fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) throw FsError::system(errno);
  expected_ = std::min<std::uint64_t>(left_, length - std::min(offset, length));
  check_memory_for(expected_);
}

std::size_t FileReading::read_into(std::span<std::uint8_t> into) {
  std::size_t filled = 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left_, into.size()));
  while (filled < wanted) {
    const std::size_t got = read_some(file_.fd.get(), into.data() + filled, wanted - filled);
    if (got == 0) break;
    filled += got;
  }
  left_ -= filled;
  return filled;
}

Bytes FileReading::read_rest(const std::function<void()>& piece_read) {
  Bytes data = reply_buffer(static_cast<std::size_t>(expected_));
  // at once, unless someone hears of each piece
  const std::size_t piece = piece_read ? kHeardPiece : data.size();
  std::size_t filled = 0;
  while (filled < data.size()) {
    const std::size_t wanted = std::min(piece, data.size() - filled);
    const std::size_t got = read_into(std::span(data).subspan(filled, wanted));
    filled += got;
    if (piece_read) piece_read();
    if (got < wanted) break;
  }
  // Full: the file may have grown. Look with small reads before enlarging the buffer.
  std::array<std::uint8_t, 64 * 1024> probe;
  while (filled == data.size()) {
    const std::size_t got = read_into(probe);
    if (piece_read) piece_read();
    if (got == 0) break;
    data.insert(data.end(), probe.begin(), probe.begin() + static_cast<std::ptrdiff_t>(got));
    filled += got;
  }
  data.resize(filled);
  return data;
}

}  // namespace qv
