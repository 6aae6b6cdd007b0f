// The archive file behind a 256 KiB read buffer; every read that reaches the file first passes the job's
// checkpoint (it holds while the job is paused, throws "Cancelled." once it is cancelled) and then adds its
// byte count to the job's done cell. A request of at least the buffer's size made while the buffer is empty
// goes straight to the file.
#pragma once

#include <vector>

#include "base/unique_fd.h"
#include "dorvex/archive_progress.h"
#include "util/byte_stream.h"

namespace dorvex {

class ProgressFileReader final : public ByteReader {
 public:
  static constexpr std::size_t kCapacity = 262144;
  ProgressFileReader(UniqueFd fd, ArchiveProgress& progress);
  std::size_t read(std::span<std::uint8_t> buffer) override;

 private:
  std::size_t read_file(std::span<std::uint8_t> buffer);
  UniqueFd fd_;
  ArchiveProgress& progress_;
  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace dorvex
