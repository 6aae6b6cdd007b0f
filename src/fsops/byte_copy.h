// Moving bytes from one open file to another through the file-system seam: in the kernel where both file
// systems allow it, else through one buffer allocated on first need. Owned by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/file_system.h"

namespace qv {

class ByteCopier {
 public:
  // `to` must not be open for appending: the kernel copies only into files written at a position.
  ByteCopier(dorvex::FileSystem& files, int from, int to) : files_(files), from_(from), to_(to) {}

  // Up to `most` bytes from the source's position to the target's; 0 at the end of the source. Throws FsError.
  std::size_t move(std::size_t most);
  // Exactly `size` bytes; a source that ends sooner is EIO. Throws FsError.
  void move_exactly(std::uint64_t size);

 private:
  dorvex::FileSystem& files_;
  int from_;
  int to_;
  bool in_kernel_ = true;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// Writes every byte, continuing short writes. Throws FsError.
void write_all(dorvex::FileSystem& files, int fd, const std::uint8_t* bytes, std::size_t size);

// Sets the disk to work on the bytes of `fd` from `offset` on (`length` 0: to the end) that are not on it yet,
// without waiting: a flush later waits only for what is left. A hint; it never fails.
void start_write_back(int fd, std::uint64_t offset = 0, std::uint64_t length = 0);

}  // namespace qv
