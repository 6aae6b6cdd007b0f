// One file that extraction writes inside an output folder. Its content grows in a hidden part file beside the
// target (util/temporary_name.h), created exclusively under a name nobody can predict and readable by its owner
// alone: another user can neither squat on the name nor read along, and a run that is killed never leaves a
// truncated file under the target's name. commit() puts it in place after its CRC check: a new name without ever
// replacing a file that appeared meanwhile, a replacement flushed to the disk first and renamed over the old
// file, so a crash cannot leave the old file lost and the new one not yet written. Until then, dropping it removes
// the part file. Created, flushed, renamed and removed through a FileSystem.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_system.h"
#include "base/unique_fd.h"

namespace dorvex {

class OutputFile {
 public:
  // The part file's descriptor, or the errno of a failed creation (create_error != 0).
  static OutputFile create(FileSystem& files, int folder_fd, const std::string& name, bool replace);
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int create_error() const { return create_error_; }
  int fd() const { return fd_.get(); }
  // Sets the last-write time (seconds since 1970, when not negative) and the permission bits of the entry's
  // mode; failures of both are ignored, as the content is complete.
  void apply_attributes(std::uint64_t mtime, std::uint32_t mode);
  // Puts the part file in place under the target's name: 0; EEXIST when a new name was taken meanwhile (the
  // part file stays, so it may be put in place under another name or as a replacement); else the errno of the
  // flush or the rename, and the part file is removed.
  int commit();
  // The target the next commit() puts the file in place as: another new name, or a replacement of `name`.
  void retarget(std::string name, bool replace);

 private:
  OutputFile(FileSystem& files, int folder_fd, std::string name, bool replace, std::string part_name, UniqueFd fd,
             int create_error);
  int place_new();
  void remove_part();

  FileSystem& files_;
  int folder_fd_;
  std::string name_;
  bool replace_ = false;
  std::string part_name_;
  UniqueFd fd_;
  int create_error_ = 0;
  bool armed_ = false;
};

}  // namespace dorvex
