/*
 * Descriptor-backed seeks and reads, plus a helper that keeps reading until a span is full.
 */
#include "media/seekable_file.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace dorvex {

bool FdSeekableFile::seek(std::uint64_t offset) {
  // Offsets off_t cannot hold are refused rather than cast to a negative value.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

std::optional<std::size_t> FdSeekableFile::read(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t count = ::read(fd_, out.data(), out.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    // A read interrupted by a signal is retried; any other error becomes nullopt.
    if (errno != EINTR) return std::nullopt;
  }
}

bool read_exact_at(SeekableFile& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!file.seek(offset)) return false;
  while (!out.empty()) {
    const std::optional<std::size_t> count = file.read(out);
    // A count of 0 means the file ended before out was full.
    if (!count || *count == 0) return false;
    out = out.subspan(*count);
  }
  return true;
}

}  // namespace dorvex
