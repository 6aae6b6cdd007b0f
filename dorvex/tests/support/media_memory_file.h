// An in-memory SeekableFile for detection tests, with switches that make seeks or reads fail.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/seekable_file.h"

namespace dorvex::testing {

// Holds the whole file in memory. The position may move past the end, and reads there return 0.
class MemoryFile : public SeekableFile {
 public:
  explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Every call is counted, failed ones too. fail_seek(n) fails only the nth seek, counted from 1,
  // and 0 turns that off. A failed seek leaves the position unchanged.
  bool seek(std::uint64_t offset) override {
    ++seeks_;
    if (fail_seek_number_ != 0 && seeks_ == fail_seek_number_) return false;
    position_ = offset;
    return true;
  }
  std::optional<std::size_t> read(std::span<std::uint8_t> out) override {
    // Once fail_reads is called, every later read fails; nothing turns it off.
    if (fail_reads_) return std::nullopt;
    if (position_ >= bytes_.size()) return 0;
    // short reads, so callers must loop
    const std::size_t count = std::min<std::size_t>({out.size(), bytes_.size() - position_, 1000});
    std::memcpy(out.data(), bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

  void fail_seek(unsigned number) { fail_seek_number_ = number; }
  void fail_reads() { fail_reads_ = true; }
  unsigned seeks() const { return seeks_; }
  std::uint64_t position() const { return position_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
  unsigned seeks_ = 0;
  unsigned fail_seek_number_ = 0;
  bool fail_reads_ = false;
};

}  // namespace dorvex::testing
