#include "archive/temp_archive.h"

#include <fcntl.h>

#include <cerrno>

#include "util/archive_error.h"
#include "util/os_error_text.h"

namespace dorvex {
namespace {

ArchiveError cannot_create(const std::filesystem::path& path, int code) {
  return ArchiveError(ArchiveErrorKind::general, "Cannot create '" + path.string() + "': " + os_error_text(code));
}

}  // namespace

std::filesystem::path temp_archive_path(const std::filesystem::path& target) {
  return std::filesystem::path(target.string() + ".tmp");
}

TempArchive::TempArchive(std::filesystem::path target, FileSystem& files)
    : files_(files), target_(std::move(target)), path_(temp_archive_path(target_)) {
  // Exclusive, so a file of the user's that happens to bear this name is never truncated or removed.
  const int fd = files_.open(AT_FDCWD, path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    armed_ = false;
    throw cannot_create(path_, errno);
  }
  fd_.reset(fd);
}

TempArchive::~TempArchive() {
  fd_.reset();
  // A failed run leaves nothing behind; a failure to remove is ignored, as the run already failed.
  if (armed_) files_.unlink(AT_FDCWD, path_.c_str());
}

void TempArchive::commit() {
  // On disk before it takes the old archive's name, so a crash cannot leave a short file in its place.
  const UniqueFd written(files_.open(AT_FDCWD, path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!written || files_.fsync(written.get()) != 0) throw cannot_create(target_, errno);
  if (files_.rename(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str()) != 0) throw cannot_create(target_, errno);
  armed_ = false;
}

}  // namespace dorvex
