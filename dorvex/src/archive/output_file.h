// One file that extraction writes inside an output folder. A new name is created exclusively (never through a
// link); a replacement is written into a hidden part file beside the target (util/temporary_name.h), flushed to
// the disk and renamed over it only by commit(), after its CRC check, so a crash cannot leave the old file lost
// and the new one not yet written. Until then, dropping it removes what it created. Created, flushed, renamed
// and removed through a FileSystem.
#pragma once

#include <cstdint>
#include <string>

#include "util/file_system.h"
#include "util/unique_fd.h"

namespace dorvex {

class OutputFile {
 public:
  // The file's descriptor, or the errno of a failed creation (create_error != 0).
  static OutputFile create(FileSystem& files, int folder_fd, const std::string& name, bool replace);
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int create_error() const { return create_error_; }
  int fd() const { return fd_.get(); }
  // Sets the last-write time (seconds since 1970, when not negative) and, for a read-only entry mode,
  // takes the write bits away; failures of both are ignored, as the content is complete.
  void apply_attributes(std::uint64_t mtime, std::uint32_t mode);
  // Closes the file and, for a replacement, flushes it and renames it over the target: 0, or the errno of the
  // flush or the rename (the part file is then removed).
  int commit();

 private:
  OutputFile(FileSystem& files, int folder_fd, std::string name, std::string written_name, UniqueFd fd,
             int create_error);

  FileSystem& files_;
  int folder_fd_;
  std::string name_;
  std::string written_name_;  // name_, or the part file's name
  UniqueFd fd_;
  int create_error_ = 0;
  bool armed_ = false;
};

}  // namespace dorvex
