#include "archive/temp_archive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/dead_temporaries.h"
#include "base/temporary_name.h"
#include "util/error_mapping.h"

namespace dorvex {
namespace {

// Taken names are a sign of someone squatting on them; after this many the archive is not made.
constexpr int kTries = 16;

ArchiveError cannot_create(const std::filesystem::path& path, int code) {
  return system_error("Cannot create '" + path.string() + "'", code);
}

}  // namespace

TempArchive::TempArchive(std::filesystem::path target, FileSystem& files) : files_(files), target_(std::move(target)) {
  remove_dead_temporaries_beside(files_, target_.string());
  for (int attempt = 0; attempt < kTries; ++attempt) {
    path_ = temporary_path(target_.string(), unpredictable_tag('a'));
    const int fd = files_.open(AT_FDCWD, path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_.reset(fd);
      return;
    }
    if (errno != EEXIST) break;
  }
  armed_ = false;
  // the hidden name means nothing to the user; the archive asked for does
  throw cannot_create(target_, errno);
}

TempArchive::~TempArchive() {
  fd_.reset();
  // A failed run leaves nothing behind; a failure to remove is ignored, as the run already failed.
  if (armed_) files_.unlink(AT_FDCWD, path_.c_str());
}

void TempArchive::commit() {
  struct stat existing {};
  const bool replaces = ::lstat(target_.c_str(), &existing) == 0;
  if (replaces) {
    const UniqueFd written(files_.open(AT_FDCWD, path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!written || files_.fsync(written.get()) != 0) throw cannot_create(target_, errno);
  }
  if (files_.rename(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str()) != 0) throw cannot_create(target_, errno);
  armed_ = false;
  // The replacing rename outlasts a power cut once the folder is flushed; the archive is in place either way.
  if (replaces) flush_folder(files_, target_.parent_path().empty() ? "." : target_.parent_path().c_str());
}

}  // namespace dorvex
