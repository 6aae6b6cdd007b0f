// Files of the archiver: opening with the system's error, whole reads and writes that retry interrupted calls,
// and the buffered writer of a new archive. Every failure is thrown as IoError of kind Os. Writes and flushes go
// through a FileSystem.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/file_system.h"
#include "base/unique_fd.h"
#include "util/byte_stream.h"

namespace dorvex {

// Opens for reading; a FIFO without a writer reads as empty rather than blocking.
UniqueFd open_for_reading(const std::filesystem::path& path);
// Creates or truncates the file (mode 0666 before the umask).
UniqueFd create_for_writing(const std::filesystem::path& path);

// One read, retried when interrupted; 0 at the end of the file.
std::size_t read_some(int fd, std::span<std::uint8_t> buffer);
void write_all(FileSystem& files, int fd, std::span<const std::uint8_t> bytes);

// A file read straight from its descriptor, which it owns.
class FileReader final : public ByteReader {
 public:
  explicit FileReader(UniqueFd fd) : fd_(std::move(fd)) {}
  std::size_t read(std::span<std::uint8_t> buffer) override { return read_some(fd_.get(), buffer); }

 private:
  UniqueFd fd_;
};

// The output file of an archive behind a 256 KiB buffer. Dropping it writes out the buffer (ignoring
// errors, as the caller is then giving the file up) and closes the file.
class BufferedFileWriter final : public ByteWriter {
 public:
  static constexpr std::size_t kCapacity = 262144;
  BufferedFileWriter(UniqueFd fd, FileSystem& files);
  ~BufferedFileWriter() override;
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

  void write(std::span<const std::uint8_t> bytes) override;
  void flush();
  // Writes out the buffer, optionally asks the system to put the data on the storage device, and closes.
  void close(bool sync);

 private:
  UniqueFd fd_;
  FileSystem& files_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace dorvex
