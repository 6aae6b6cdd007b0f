#include "archive/folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "archive/container.h"
#include "base/name_escape.h"
#include "base/unique_dir.h"
#include "util/in_quotes.h"
#include "util/os_error_text.h"
#include "util/wildcard.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;

std::uint64_t mtime_seconds(const struct stat& info) {
  return info.st_mtim.tv_sec > 0 ? static_cast<std::uint64_t>(info.st_mtim.tv_sec) : 0;
}

// What a FIFO, a device or a socket is called in the warning that skips it; nullptr for files and folders.
const char* special_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "device file";
  if (S_ISSOCK(mode)) return "socket";
  return nullptr;
}

bool is_archive_itself(const WalkState& state, const fs::path& path) {
  if (!state.self_path) return false;
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  return !error && canonical == *state.self_path;
}

bool is_excluded(const WalkState& state, const std::string& name) {
  return std::any_of(state.exclude.begin(), state.exclude.end(),
                     [&](const std::string& pattern) { return name_matches_pattern(pattern, name); });
}

// The names in the folder open as `folder_fd`, or the errno of a listing that cannot start. Items that fail while
// the listing is read are left out, as readdir gives no way to tell them from the end.
std::vector<std::string> list_folder(int folder_fd, int& error) {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it is given, so it gets a copy.
  const int copy = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = errno;
    return names;
  }
  const UniqueDir dir(::fdopendir(copy));
  if (!dir) {
    error = errno;
    ::close(copy);
    return names;
  }
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folder `name` of the folder open as `parent_fd`, opened without going through a link, and its names; `error`
// is the errno of an open or a listing that failed.
struct ListedFolder {
  UniqueFd fd;
  std::vector<std::string> names;
  int error = 0;
};

ListedFolder list_folder_at(int parent_fd, const std::string& name) {
  ListedFolder folder;
  folder.fd = UniqueFd(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.fd) {
    folder.error = errno;
  } else {
    folder.names = list_folder(folder.fd.get(), folder.error);
  }
  return folder;
}

// The items at any depth in the folder `item` of the folder open as `parent_fd`, reached as the walk reaches them,
// one name at a time and never through a link. A folder below that cannot be opened or listed counts as itself.
std::uint64_t items_below(int parent_fd, const std::string& item) {
  struct Level {
    ListedFolder folder;
    std::size_t next = 0;
  };
  std::vector<Level> levels;
  const auto enter = [&levels](int from, const std::string& name) {
    ListedFolder folder = list_folder_at(from, name);
    if (folder.error == 0) levels.push_back({std::move(folder), 0});
  };
  std::uint64_t count = 0;
  enter(parent_fd, item);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.folder.names.size()) {
      levels.pop_back();
      continue;
    }
    ++count;
    const int folder = level.folder.fd.get();
    const std::string name = level.folder.names[level.next++];
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) enter(folder, name);
  }
  return count;
}

void cannot_access(WalkState& state, const fs::path& path, int error) {
  state.warnings.warn(WarningKind::cannot_read, path.string(),
                      "Cannot access " + in_quotes(path) + ": " + os_error_text(error), error);
}

// One source's walk: everything is reached from the folder the source lies in (`root`), one name at a time and
// never through a link, so that a folder swapped for a link while the walk runs is not entered, nor is it when
// its files are read later (open_source_file).
struct SourceWalk {
  WalkState& state;
  std::shared_ptr<const UniqueFd> root;

  // The entry `item` of the folder open as `folder_fd`: `path` as the user reads it, `name` its entry name,
  // `below` its names below the root.
  void walk(int folder_fd, const std::string& item, const fs::path& path, const std::string& name,
            const std::string& below) {
    struct stat info {};
    if (::fstatat(folder_fd, item.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      cannot_access(state, path, errno);
      return;
    }
    if (S_ISLNK(info.st_mode)) {
      state.warnings.warn(WarningKind::link_skipped, path.string(), "Skipping symbolic link " + in_quotes(path));
      return;
    }
    if (is_archive_itself(state, path)) return;
    if (!name.empty()) {
      if (name.size() > kMaxEntryNameLength) {
        // what lies below is left out with it, and the warning says how much: the archive is not whole
        const std::uint64_t below = S_ISDIR(info.st_mode) ? items_below(folder_fd, item) : 0;
        const std::string with = below == 0 ? "" : " (and the " + std::to_string(below) + " items below it)";
        state.warnings.warn(WarningKind::name_too_long, path.string(),
                            "Name too long, skipped: " + in_quotes(path) + with, 0, below);
        return;
      }
      if (is_excluded(state, name)) return;
    }
    // Reading one could block or has no content to keep.
    if (const char* kind = special_kind(info.st_mode)) {
      state.warnings.warn(WarningKind::special_skipped, path.string(),
                          std::string("Skipping ") + kind + " " + in_quotes(path));
      return;
    }
    const std::uint32_t mode = info.st_mode & kPermissionBits;
    const bool is_dir = S_ISDIR(info.st_mode);
    if (!is_dir || !name.empty()) state.entries.push_back({path, name, mtime_seconds(info), mode, is_dir, root, below});
    if (!is_dir) return;
    const ListedFolder folder = list_folder_at(folder_fd, item);
    if (folder.error != 0) {
      state.warnings.warn(WarningKind::cannot_read, path.string(),
                          "Cannot read folder " + in_quotes(path) + ": " + os_error_text(folder.error), folder.error);
      return;
    }
    if (state.after_each_folder) state.after_each_folder();
    for (const std::string& child : folder.names) {
      const std::string entry = escape_name(child);
      walk(folder.fd.get(), child, path / child, name.empty() ? entry : name + "/" + entry,
           below.empty() ? child : below + "/" + child);
    }
  }
};

}  // namespace

void walk_folder(WalkState& state, const fs::path& path, const std::string& name) {
  // A source that names a folder by itself alone ("/", "dir/") is the root of its walk; any other lies in its
  // parent folder, which is reached as the path says.
  const bool is_root = !path.has_filename();
  const fs::path root_path = is_root ? path : path.has_parent_path() ? path.parent_path() : fs::path(".");
  UniqueFd root(::open(root_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) {
    cannot_access(state, path, errno);
    return;
  }
  SourceWalk walk{state, std::make_shared<const UniqueFd>(std::move(root))};
  const std::string item = is_root ? "." : path.filename().string();
  walk.walk(walk.root->get(), item, path, name, is_root ? "" : item);
}

}  // namespace dorvex
