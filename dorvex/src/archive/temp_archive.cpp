#include "archive/temp_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/archive_error.h"
#include "util/io_error.h"

namespace dorvex {
namespace {

ArchiveError cannot_create(const std::filesystem::path& path, int code) {
  return ArchiveError(ArchiveErrorKind::general, "Cannot create '" + path.string() + "': " + os_error_text(code));
}

}  // namespace

std::filesystem::path temp_archive_path(const std::filesystem::path& target) {
  return std::filesystem::path(target.string() + ".tmp");
}

TempArchive::TempArchive(std::filesystem::path target) : target_(std::move(target)), path_(temp_archive_path(target_)) {
  // Exclusive, so a file of the user's that happens to bear this name is never truncated or removed.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    armed_ = false;
    throw cannot_create(path_, errno);
  }
  fd_.reset(fd);
}

TempArchive::~TempArchive() {
  fd_.reset();
  // A failed run leaves nothing behind; a failure to remove is ignored, as the run already failed.
  if (armed_) ::unlink(path_.c_str());
}

void TempArchive::commit() {
  // On disk before it takes the old archive's name, so a crash cannot leave a short file in its place.
  const UniqueFd written(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!written || ::fsync(written.get()) != 0) throw cannot_create(target_, errno);
  if (::rename(path_.c_str(), target_.c_str()) != 0) throw cannot_create(target_, errno);
  armed_ = false;
}

}  // namespace dorvex
