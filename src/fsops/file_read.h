// fs_read: the bytes of one regular file, whole or only `limit` bytes, read from the start or from `offset`
// (a large file read in pieces) either into one buffer or piece by piece.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/json.h"
#include "fsops/regular_file.h"

namespace qv {

class FileReading {
 public:
  // Throws FsError: is_folder, EACCES for devices, FIFOs and sockets, else the system error of the open;
  // std::bad_alloc when the bytes expected are more than the machine's memory, since whoever asked holds them
  // all at the end. An offset at or beyond the end gives nothing. A link at `path` is followed only with
  // `follow_link` (EACCES otherwise): an item of a walk is read through a link only where the walk listed it so.
  FileReading(const std::string& path, std::optional<std::uint64_t> limit, std::uint64_t offset = 0,
              bool follow_link = true);

  // What the file is expected to give: its length after the offset when it was opened, or the limit when that
  // is smaller.
  std::uint64_t expected() const { return expected_; }
  // Reads on until `into` is full, the file ends or the limit is reached; the number of bytes put in, 0 when
  // nothing is left. A file that grows meanwhile is read to its new end. Throws FsError.
  std::size_t read_into(std::span<std::uint8_t> into);
  // Everything left, in one buffer sized from the expected length, so a file that does not change is read
  // into one allocation. `piece_read`, when given, is called after each piece of at most 1 MiB that was read:
  // the file is then read in such pieces. Throws as read_into, and std::bad_alloc.
  Bytes read_rest(const std::function<void()>& piece_read = {});

 private:
  OpenedFile file_;
  std::uint64_t left_;  // until the limit
  std::uint64_t expected_;
};

}  // namespace qv
