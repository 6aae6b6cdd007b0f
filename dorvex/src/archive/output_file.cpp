#include "archive/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "util/temporary_name.h"

namespace dorvex {
namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int kMaxPartFiles = 1000;

}  // namespace

OutputFile::OutputFile(FileSystem& files, int folder_fd, std::string name, std::string written_name, UniqueFd fd,
                       int create_error)
    : files_(files),
      folder_fd_(folder_fd),
      name_(std::move(name)),
      written_name_(std::move(written_name)),
      fd_(std::move(fd)),
      create_error_(create_error),
      armed_(create_error == 0) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : files_(other.files_),
      folder_fd_(other.folder_fd_),
      name_(std::move(other.name_)),
      written_name_(std::move(other.written_name_)),
      fd_(std::move(other.fd_)),
      create_error_(other.create_error_),
      armed_(std::exchange(other.armed_, false)) {}

OutputFile OutputFile::create(FileSystem& files, int folder_fd, const std::string& name, bool replace) {
  if (!replace) {
    const int fd = files.open(folder_fd, name.c_str(), kCreateFlags, 0666);
    if (fd < 0) return OutputFile(files, folder_fd, name, name, UniqueFd(), errno);
    return OutputFile(files, folder_fd, name, name, UniqueFd(fd), 0);
  }
  for (int i = 0; i < kMaxPartFiles; ++i) {
    std::string part = temporary_path(name, "x" + std::to_string(i));
    const int fd = files.open(folder_fd, part.c_str(), kCreateFlags, 0666);
    if (fd >= 0) return OutputFile(files, folder_fd, name, std::move(part), UniqueFd(fd), 0);
    if (errno != EEXIST) return OutputFile(files, folder_fd, name, std::move(part), UniqueFd(), errno);
  }
  return OutputFile(files, folder_fd, name, name, UniqueFd(), EEXIST);
}

OutputFile::~OutputFile() {
  fd_.reset();
  if (armed_) files_.unlink(folder_fd_, written_name_.c_str());  // the run already failed; nothing more to do
}

void OutputFile::apply_attributes(std::uint64_t mtime, std::uint32_t mode) {
  if (static_cast<std::int64_t>(mtime) >= 0) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<std::time_t>(mtime), 0}};
    ::futimens(fd_.get(), times);
  }
  struct stat info {};
  if ((mode & S_IWUSR) == 0 && ::fstat(fd_.get(), &info) == 0) {
    ::fchmod(fd_.get(), info.st_mode & 07777 & ~static_cast<mode_t>(0222));
  }
}

int OutputFile::commit() {
  if (written_name_ != name_) {
    // EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
    if (files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) return errno;
    fd_.reset();
    if (files_.rename(folder_fd_, written_name_.c_str(), folder_fd_, name_.c_str()) != 0) return errno;
  }
  fd_.reset();
  armed_ = false;
  return 0;
}

}  // namespace dorvex
