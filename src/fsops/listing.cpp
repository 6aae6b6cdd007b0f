#include "fsops/listing.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "common/name_escape.h"

#include "fsops/fs_entry.h"
#include "fsops/fs_error.h"
#include "util/unique_dir.h"
#include "util/unique_fd.h"

namespace qv {
namespace {

[[noreturn]] void fail(int error) { throw FsError::system(error); }

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// One entry: its name and, once described, what it is; an entry removed while the folder was listed stays
// undescribed (the listing is no snapshot).
struct Listed {
  std::string name;
  struct stat info {};
  bool described = false;
  bool link = false;
};

// Below this many entries one thread describes them all; a thread costs more than it saves there.
constexpr std::size_t kShareFrom = 4096;
constexpr unsigned kMostThreads = 8;

// Describes `entries`; the first failure (other than a vanished entry) is kept in `failure` for the caller,
// and every thread stops at it.
void describe(int folder_fd, std::span<Listed> entries, std::atomic<int>& failure) {
  for (Listed& entry : entries) {
    if (failure.load(std::memory_order_relaxed) != 0) return;
    if (::fstatat(folder_fd, entry.name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      int expected = 0;
      failure.compare_exchange_strong(expected, errno);
      return;
    }
    entry.link = S_ISLNK(entry.info.st_mode);
    if (entry.link) {
      struct stat target {};
      if (::fstatat(folder_fd, entry.name.c_str(), &target, 0) == 0) entry.info = target;
    }
    entry.described = true;
  }
}

// Every name of the folder, then every entry described, by several threads in a big folder.
std::vector<Listed> read_names(dorvex::FileSystem& files, const dorvex::UniqueDir& folder) {
  std::vector<Listed> listed;
  for (;;) {
    errno = 0;
    const dirent* record = files.read_dir(folder.get());
    if (record == nullptr) {
      if (errno != 0) fail(errno);
      break;
    }
    if (!is_dot_entry(record->d_name)) listed.push_back({record->d_name});
  }
  const int folder_fd = ::dirfd(folder.get());
  std::atomic<int> failure{0};
  const unsigned threads =
      listed.size() < kShareFrom ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  const std::size_t share = (listed.size() + threads - 1) / threads;
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
      const std::size_t first = std::min(listed.size(), t * share);
      const std::size_t count = std::min(share, listed.size() - first);
      helpers.emplace_back(describe, folder_fd, std::span(listed).subspan(first, count), std::ref(failure));
    }
    describe(folder_fd, std::span(listed).first(std::min(share, listed.size())), failure);
  }
  if (const int error = failure.load()) fail(error);
  return listed;
}

Json columns_of(const std::vector<Listed>& listed) {
  Json names = Json::array();
  Json dirs = Json::array();
  Json sizes = Json::array();
  Json mtimes = Json::array();
  Json hidden = Json::array();
  Json links = Json::array();
  Json modes = Json::array();
  std::uint64_t index = 0;
  for (const Listed& entry : listed) {
    if (!entry.described) continue;
    const bool is_dir = S_ISDIR(entry.info.st_mode);
    names.push_back(escape_name(entry.name));
    if (is_dir) dirs.push_back(index);
    sizes.push_back(is_dir ? std::uint64_t{0} : static_cast<std::uint64_t>(entry.info.st_size));
    mtimes.push_back(static_cast<std::uint64_t>(mtime_millis(entry.info.st_mtim)));
    if (entry.name.starts_with('.')) hidden.push_back(index);
    if (entry.link) links.push_back(index);
    modes.push_back(permission_bits(entry.info));
    ++index;
  }
  Json columns = Json::object();
  columns["names"] = std::move(names);
  columns["dirs"] = std::move(dirs);
  columns["sizes"] = std::move(sizes);
  columns["mtimes"] = std::move(mtimes);
  columns["hidden"] = std::move(hidden);
  columns["links"] = std::move(links);
  columns["modes"] = std::move(modes);
  return columns;
}

dorvex::UniqueDir open_folder(const std::string& path) {
  dorvex::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) fail(errno);
  dorvex::UniqueDir folder(::fdopendir(fd.get()));
  if (!folder) fail(errno);
  fd.release();  // the stream owns it now
  return folder;
}

}  // namespace

Json list_folder(dorvex::FileSystem& files, const std::string& path) {
  std::vector<Listed> listed = read_names(files, open_folder(path));
  return columns_of(listed);
}

Json stat_item(const std::string& path, std::string_view name) {
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    fail(errno);
  }
  const bool link = S_ISLNK(own.st_mode);
  struct stat target {};
  return write_fs_entry(name, link && ::stat(path.c_str(), &target) == 0 ? target : own, link);
}

}  // namespace qv
