/*
 * Buffers reads of the archive file and reports each read that reaches the file to the job's
 * progress. read serves from buffer_ and refills it through read_file only once position_ has
 * reached filled_.
 */
#include "archive/progress_file_reader.h"

#include <algorithm>

#include "util/file_io.h"

namespace dorvex {

ProgressFileReader::ProgressFileReader(UniqueFd fd, ArchiveProgress& progress)
    : fd_(std::move(fd)), progress_(progress), buffer_(kCapacity) {}

std::size_t ProgressFileReader::read_file(std::span<std::uint8_t> buffer) {
  // Work that reads long without writing (a recompressed file's plain text) holds here too.
  progress_.checkpoint();
  const std::size_t got = read_some(fd_.get(), buffer);
  progress_.done.fetch_add(got, std::memory_order_relaxed);
  return got;
}

std::size_t ProgressFileReader::read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  if (position_ == filled_) {
    // A large request skips the copy; the buffer stays empty, so the next call refills it.
    if (buffer.size() >= kCapacity) return read_file(buffer);
    filled_ = read_file(buffer_);
    position_ = 0;
    // Zero bytes from the file means end of data, passed on as 0.
    if (filled_ == 0) return 0;
  }
  const std::size_t count = std::min(buffer.size(), filled_ - position_);
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
  position_ += count;
  return count;
}

}  // namespace dorvex
