// The file that media detection reads: a current position, seeks and reads. FdSeekableFile is the one over an
// open descriptor (borrowed, not closed); tests give their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dorvex {

class SeekableFile {
 public:
  virtual ~SeekableFile() = default;
  // false when the position could not be set
  virtual bool seek(std::uint64_t offset) = 0;
  // Reads up to out.size() bytes at the position and moves past them: the count (0 at the end of the file), or
  // nullopt on a read error.
  virtual std::optional<std::size_t> read(std::span<std::uint8_t> out) = 0;
};

class FdSeekableFile : public SeekableFile {
 public:
  explicit FdSeekableFile(int fd) : fd_(fd) {}
  bool seek(std::uint64_t offset) override;
  std::optional<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  int fd_;
};

// Seeks to `offset` and fills `out` completely; false on any error or an early end of file.
bool read_exact_at(SeekableFile& file, std::uint64_t offset, std::span<std::uint8_t> out);

}  // namespace dorvex
