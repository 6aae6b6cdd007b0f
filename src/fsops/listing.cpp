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

#include "base/unique_dir.h"
#include "base/unique_fd.h"
#include "fsops/fs_entry.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// What an entry is, once described; an entry removed while the folder was listed stays undescribed (the
// listing is no snapshot). Kept apart from the names and small: a big folder holds a million of them.
struct Described {
  std::uint64_t size = 0;
  struct timespec mtime {};
  unsigned permissions = 0;
  bool is_dir = false;
  bool described = false;
  bool link = false;
};

// Below this many entries one thread describes them all; a thread costs more than it saves there.
constexpr std::size_t kShareFrom = 4096;
constexpr unsigned kMostThreads = 8;

// Describes the entries `names` into `described`, one for one; the first failure (other than a
// vanished entry) is kept in `failure` for the caller, and every thread stops at it.
void describe(int folder_fd, std::span<const std::string> names, std::span<Described> described,
              std::atomic<int>& failure, const std::function<void()>& alive) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (failure.load(std::memory_order_relaxed) != 0) return;
    if (alive) alive();
    struct stat info {};
    if (::fstatat(folder_fd, names[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      int expected = 0;
      failure.compare_exchange_strong(expected, errno);
      return;
    }
    Described& entry = described[i];
    entry.link = S_ISLNK(info.st_mode);
    if (entry.link) {
      struct stat target {};
      if (::fstatat(folder_fd, names[i].c_str(), &target, 0) == 0) info = target;
    }
    entry.size = static_cast<std::uint64_t>(info.st_size);
    entry.mtime = info.st_mtim;
    entry.permissions = permission_bits(info);
    entry.is_dir = S_ISDIR(info.st_mode);
    entry.described = true;
  }
}

struct Listed {
  std::vector<std::string> names;
  std::vector<Described> described;
};

// Every name of the folder, then every entry described, by several threads in a big folder.
Listed read_names(dorvex::FileSystem& files, const dorvex::UniqueDir& folder, const std::function<void()>& alive) {
  Listed listed;
  for (;;) {
    if (alive) alive();
    errno = 0;
    const dirent* record = files.read_dir(folder.get());
    if (record == nullptr) {
      if (errno != 0) fail(errno);
      break;
    }
    if (!is_dot_entry(record->d_name)) listed.names.emplace_back(record->d_name);
  }
  const std::size_t count = listed.names.size();
  listed.described.resize(count);
  const int folder_fd = ::dirfd(folder.get());
  std::atomic<int> failure{0};
  const unsigned threads = count < kShareFrom ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  const std::size_t share = (count + threads - 1) / threads;
  // the names and descriptions of one thread's share
  const auto part = [&](unsigned thread) {
    const std::size_t first = std::min(count, thread * share);
    const std::size_t size = std::min(share, count - first);
    return std::pair(std::span<const std::string>(listed.names).subspan(first, size),
                     std::span(listed.described).subspan(first, size));
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
      const auto [names, described] = part(t);
      helpers.emplace_back(describe, folder_fd, names, described, std::ref(failure), std::cref(alive));
    }
    const auto [names, described] = part(0);
    describe(folder_fd, names, described, failure, alive);
  }
  if (const int error = failure.load()) fail(error);
  return listed;
}

Json columns_of(const Listed& listed) {
  Json names = Json::array();
  Json dirs = Json::array();
  Json sizes = Json::array();
  Json mtimes = Json::array();
  Json hidden = Json::array();
  Json links = Json::array();
  Json modes = Json::array();
  std::uint64_t index = 0;
  for (std::size_t i = 0; i < listed.names.size(); ++i) {
    const Described& entry = listed.described[i];
    if (!entry.described) continue;
    const std::string& name = listed.names[i];
    const bool is_dir = entry.is_dir;
    names.push_back(escape_name(name));
    if (is_dir) dirs.push_back(index);
    sizes.push_back(is_dir ? std::uint64_t{0} : entry.size);
    mtimes.push_back(static_cast<std::uint64_t>(mtime_millis(entry.mtime)));
    if (name.starts_with('.')) hidden.push_back(index);
    if (entry.link) links.push_back(index);
    modes.push_back(entry.permissions);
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

Json list_folder(dorvex::FileSystem& files, const std::string& path, const ListingHooks& hooks) {
  const dorvex::UniqueDir folder = open_folder(path);
  Json columns = columns_of(read_names(files, folder, hooks.alive));
  if (hooks.identify) columns["folder"] = hooks.identify(::dirfd(folder.get()));
  return columns;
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
