// The temporary file a new archive is written into ("<archive>.tmp" beside it), removed on every way out
// but the one that moves it into place. Created, flushed, renamed and removed through a FileSystem.
#pragma once

#include <filesystem>

#include "util/file_system.h"
#include "util/unique_fd.h"

namespace dorvex {

class TempArchive {
 public:
  // Creates the file, which must not exist yet (an existing one, or a link, is left alone); throws
  // ArchiveError "Cannot create '<archive>.tmp': ...".
  TempArchive(std::filesystem::path target, FileSystem& files);
  ~TempArchive();
  TempArchive(const TempArchive&) = delete;
  TempArchive& operator=(const TempArchive&) = delete;

  // The open file, for the output layers to take over.
  UniqueFd take_fd() { return std::move(fd_); }
  // Flushes the finished, closed file to disk and puts it in place of the target by one atomic rename, so an
  // older archive of that name is replaced only by a complete new one; throws ArchiveError
  // "Cannot create '<target>': ...".
  void commit();

 private:
  FileSystem& files_;
  std::filesystem::path target_;
  std::filesystem::path path_;
  UniqueFd fd_;
  bool armed_ = true;
};

// "<archive>.tmp": the whole path text with ".tmp" appended.
std::filesystem::path temp_archive_path(const std::filesystem::path& target);

}  // namespace dorvex
