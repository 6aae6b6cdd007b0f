#include "archive/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "archive/container.h"
#include "base/temporary_name.h"

namespace dorvex {
namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Only the owner may look at the content before its own mode is set.
constexpr mode_t kPartFileMode = 0600;
// Taken names are a sign of someone squatting on them; after this many the file is not made.
constexpr int kTries = 16;

bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM; }

}  // namespace

OutputFile::OutputFile(FileSystem& files, int folder_fd, std::string name, bool replace, std::string part_name,
                       UniqueFd fd, int create_error)
    : files_(files),
      folder_fd_(folder_fd),
      name_(std::move(name)),
      replace_(replace),
      part_name_(std::move(part_name)),
      fd_(std::move(fd)),
      create_error_(create_error),
      armed_(create_error == 0) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : files_(other.files_),
      folder_fd_(other.folder_fd_),
      name_(std::move(other.name_)),
      replace_(other.replace_),
      part_name_(std::move(other.part_name_)),
      fd_(std::move(other.fd_)),
      create_error_(other.create_error_),
      armed_(std::exchange(other.armed_, false)) {}

OutputFile OutputFile::create(FileSystem& files, int folder_fd, const std::string& name, bool replace) {
  for (int i = 0; i < kTries; ++i) {
    std::string part = temporary_path(name, unpredictable_tag('x'));
    const int fd = files.open(folder_fd, part.c_str(), kCreateFlags, kPartFileMode);
    if (fd >= 0) return OutputFile(files, folder_fd, name, replace, std::move(part), UniqueFd(fd), 0);
    if (errno != EEXIST) return OutputFile(files, folder_fd, name, replace, std::move(part), UniqueFd(), errno);
  }
  return OutputFile(files, folder_fd, name, replace, {}, UniqueFd(), EEXIST);
}

OutputFile::~OutputFile() { remove_part(); }

void OutputFile::remove_part() {
  fd_.reset();
  if (armed_) files_.unlink(folder_fd_, part_name_.c_str());  // the run already failed; nothing more to do
  armed_ = false;
}

void OutputFile::apply_attributes(std::uint64_t mtime, std::uint32_t mode) {
  if (static_cast<std::int64_t>(mtime) >= 0) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<std::time_t>(mtime), 0}};
    ::futimens(fd_.get(), times);
  }
  ::fchmod(fd_.get(), mode & kPermissionBits);
}

void OutputFile::retarget(std::string name, bool replace) {
  name_ = std::move(name);
  replace_ = replace;
}

// A rename that never replaces; where the file system cannot do that, a second name made by a link.
int OutputFile::place_new() {
  if (files_.rename_noreplace(folder_fd_, part_name_.c_str(), folder_fd_, name_.c_str()) == 0) return 0;
  if (!unsupported(errno)) return errno;
  if (files_.link(folder_fd_, part_name_.c_str(), folder_fd_, name_.c_str()) != 0) return errno;
  files_.unlink(folder_fd_, part_name_.c_str());  // the file is in place; a second name left behind loses nothing
  return 0;
}

int OutputFile::commit() {
  int error = 0;
  if (replace_) {
    // EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
    if (files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) {
      error = errno;
    } else if (files_.rename(folder_fd_, part_name_.c_str(), folder_fd_, name_.c_str()) != 0) {
      error = errno;
    } else {
      // The replacing rename outlasts a power cut once the folder is flushed; the file is in place either way.
      flush_folder(files_, folder_fd_);
    }
  } else {
    error = place_new();
  }
  if (error == EEXIST && !replace_) return error;
  if (error != 0) {
    remove_part();
    return error;
  }
  fd_.reset();
  armed_ = false;
  return 0;
}

}  // namespace dorvex
