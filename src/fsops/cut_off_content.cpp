/*
 * Tells what a cut-off write left in a file by reading the file, its old copy and its new copy
 * side by side from the start, one piece at a time. Three verdicts are kept as it goes: the old
 * content whole, the new content whole, and each byte matching one of the two at its place. The
 * lengths settle each verdict before any byte is read, and the loop stops as soon as all three are
 * false.
 */
#include "fsops/cut_off_content.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fsops/fs_error.h"

namespace qv {
namespace {

// Each of the three buffers holds one piece of this size (1 MiB).
constexpr std::size_t kPiece = 1 << 20;

std::uint64_t size_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

// `size` bytes from `at`; fewer only where the file ends sooner.
std::size_t read_at(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t read = ::pread(fd, bytes + got, size - got, static_cast<off_t>(at + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) fail(errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return got;
}

// The part of the `size` bytes at `at` that a content of `length` bytes has.
std::size_t held(std::uint64_t length, std::uint64_t at, std::size_t size) {
  // For example, with a length of 1500000, a piece at 1048576 and a size of 1048576, the answer is
  // 451424; a piece at or past the length gets 0.
  return at >= length ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, length - at));
}

}  // namespace

CutOffContent cut_off_content(int file, int old_content, int new_content) {
  const std::uint64_t length = size_of(file);
  const std::uint64_t old_length = size_of(old_content);
  const bool new_known = new_content >= 0;
  const std::uint64_t new_length = new_known ? size_of(new_content) : 0;
  bool whole_old = length == old_length;
  bool whole_new = new_known && length == new_length;
  // With an old length of 10 and a new length of 20, only lengths from 10 to 20 can still be
  // between.
  bool between = new_known && length >= std::min(old_length, new_length) && length <= std::max(old_length, new_length);
  std::vector<std::uint8_t> bytes(kPiece), old_bytes(kPiece), new_bytes(kPiece);
  for (std::uint64_t at = 0; at < length && (whole_old || whole_new || between); at += kPiece) {
    const std::size_t size = held(length, at, kPiece);
    // The file is shorter than its fstat length said.
    if (read_at(file, bytes.data(), size, at) != size) return CutOffContent::changed;  // cut shorter meanwhile
    const std::size_t old_size = held(old_length, at, size);
    // With the new content unknown its size is 0, so read_at makes no call and the -1 descriptor
    // is never read.
    const std::size_t new_size = new_known ? held(new_length, at, size) : 0;
    if (read_at(old_content, old_bytes.data(), old_size, at) != old_size ||
        read_at(new_content, new_bytes.data(), new_size, at) != new_size) {
      // A copy shorter than its own fstat length is an I/O error, not a changed file.
      fail(EIO);  // the copies are only read here
    }
    const bool same_old = old_size == size && std::memcmp(bytes.data(), old_bytes.data(), size) == 0;
    const bool same_new = new_size == size && std::memcmp(bytes.data(), new_bytes.data(), size) == 0;
    whole_old = whole_old && same_old;
    whole_new = whole_new && same_new;
    // Checked byte by byte only where neither copy matches the whole piece; past the shorter
    // copy's end, a byte must match the longer one.
    for (std::size_t i = 0; between && !same_old && !same_new && i < size; ++i) {
      between = (i < old_size && bytes[i] == old_bytes[i]) || (i < new_size && bytes[i] == new_bytes[i]);
    }
  }
  // Where old and new content are the same bytes, both verdicts hold and the new content is
  // answered.
  if (whole_new) return CutOffContent::new_content;
  if (whole_old) return CutOffContent::old_content;
  return between ? CutOffContent::between : CutOffContent::changed;
}

}  // namespace qv
