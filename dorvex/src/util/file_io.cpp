#include "util/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dorvex/io_error.h"

namespace dorvex {

UniqueFd open_for_reading(const std::filesystem::path& path) {
  // Opened non-blocking, so a FIFO without a writer reads as empty instead of holding the thread forever.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) throw IoError::from_errno(errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw IoError::from_errno(errno);
  return fd;
}

UniqueFd create_for_writing(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw IoError::from_errno(errno);
  return UniqueFd(fd);
}

std::size_t read_some(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw IoError::from_errno(errno);
  }
}

void write_all(FileSystem& files, int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = files.write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

BufferedFileWriter::BufferedFileWriter(UniqueFd fd, FileSystem& files) : fd_(std::move(fd)), files_(files) {
  buffer_.reserve(kCapacity);
}

BufferedFileWriter::~BufferedFileWriter() {
  if (!fd_) return;
  try {
    flush();
  } catch (const IoError&) {
    // dropped without close(): the file is being given up and will be removed by its owner
  }
}

void BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (buffer_.size() + bytes.size() > kCapacity) flush();
  if (bytes.size() >= kCapacity) {
    write_all(files_, fd_.get(), bytes);
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void BufferedFileWriter::flush() {
  write_all(files_, fd_.get(), buffer_);
  buffer_.clear();
}

void BufferedFileWriter::close(bool sync) {
  flush();
  if (sync && files_.fsync(fd_.get()) != 0) throw IoError::from_errno(errno);
  // close() reports late write errors of some file systems; EINTR still closes the descriptor on Linux.
  if (::close(fd_.release()) != 0 && errno != EINTR) throw IoError::from_errno(errno);
}

}  // namespace dorvex
