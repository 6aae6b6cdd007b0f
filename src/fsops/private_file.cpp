#include "fsops/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "base/temporary_name.h"

namespace qv {
namespace {

// Taken names are a sign of someone squatting on them; after this many the folder is refused.
constexpr int kTries = 16;

constexpr mode_t kUsualUmask = 022;

// The umask cannot be read without changing it, which would race with other threads creating files; the
// kernel shows it in the process's status.
mode_t read_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Umask:")) continue;
    return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  }
  return kUsualUmask;
}

}  // namespace

std::variant<PrivateFile, int> create_private_file(dorvex::FileSystem& files,
                                                   const std::function<std::string(std::string_view tag)>& path_for,
                                                   char kind) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    PrivateFile made;
    made.path = path_for(dorvex::unpredictable_tag(kind));
    made.fd.reset(files.open(AT_FDCWD, made.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made.fd) {
      if (errno == EEXIST) continue;
      return errno;
    }
    struct stat info {};
    if (::fstat(made.fd.get(), &info) != 0) {
      const int error = errno;
      made.fd.reset();
      files.unlink(AT_FDCWD, made.path.c_str());  // ours, but unusable
      return error;
    }
    made.device = info.st_dev;
    made.inode = info.st_ino;
    return made;
  }
  return EEXIST;
}

bool is_same_file(const std::string& path, dev_t device, ino_t inode, bool only_own) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == device &&
         info.st_ino == inode && (!only_own || info.st_uid == ::geteuid());
}

std::string in_temporary_folder(const std::string& target) {
  const char* set = std::getenv("TMPDIR");
  std::string folder = set != nullptr && set[0] == '/' ? set : "/tmp";
  if (!folder.ends_with('/')) folder.push_back('/');
  const std::size_t slash = target.rfind('/');
  return folder + (slash == std::string::npos ? target : target.substr(slash + 1));
}

mode_t new_file_mode() {
  static const mode_t umask = read_umask();
  return 0666 & ~umask;
}

}  // namespace qv
