// The temporary file a new archive is written into, beside it, under a hidden name that says which process
// writes it and holds a part nobody can predict (util/temporary_name.h); creating it removes what dead processes
// left in that folder. Created exclusively, so nothing that exists is ever truncated or removed, and no name
// taken beforehand keeps it from being made; removed on every way out but the one that moves it into place.
// Created, flushed, renamed and removed through a FileSystem.
#pragma once

#include <filesystem>

#include "base/file_system.h"
#include "base/unique_fd.h"

namespace dorvex {

class TempArchive {
 public:
  // Creates the file; throws ArchiveError "Cannot create '<target>': ..." when no name can be created.
  TempArchive(std::filesystem::path target, FileSystem& files);
  ~TempArchive();
  TempArchive(const TempArchive&) = delete;
  TempArchive& operator=(const TempArchive&) = delete;

  // The open file, for the output layers to take over.
  UniqueFd take_fd() { return std::move(fd_); }
  // Puts the finished, closed file in place of the target by one atomic rename, so an older archive of that
  // name is replaced only by a complete new one. The file is flushed to the disk first when it replaces an
  // existing one, so a crash cannot leave a short file in its place; a new name has nothing to lose. Throws
  // ArchiveError "Cannot create '<target>': ...".
  void commit();

 private:
  FileSystem& files_;
  std::filesystem::path target_;
  std::filesystem::path path_;
  UniqueFd fd_;
  bool armed_ = true;
};

}  // namespace dorvex
