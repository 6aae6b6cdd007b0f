#include "archive/folder_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "archive/container.h"
#include "util/in_quotes.h"
#include "util/name_escape.h"
#include "util/os_error_text.h"
#include "util/unique_dir.h"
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

// The names in the folder, or the errno of a listing that cannot start. Items that fail while the listing
// is read are left out, as readdir gives no way to tell them from the end.
std::vector<std::string> list_folder(const fs::path& path, int& error) {
  std::vector<std::string> names;
  const UniqueDir dir(::opendir(path.c_str()));
  if (!dir) {
    error = errno;
    return names;
  }
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void walk_folder(WalkState& state, const fs::path& path, const std::string& name) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    const int error = errno;
    state.warnings.warn(WarningKind::cannot_read, path.string(),
                        "Cannot access " + in_quotes(path) + ": " + os_error_text(error), error);
    return;
  }
  if (S_ISLNK(info.st_mode)) {
    state.warnings.warn(WarningKind::link_skipped, path.string(), "Skipping symbolic link " + in_quotes(path));
    return;
  }
  if (is_archive_itself(state, path)) return;
  if (!name.empty()) {
    if (name.size() > kMaxEntryNameLength) {
      state.warnings.warn(WarningKind::name_too_long, path.string(), "Name too long, skipped: " + in_quotes(path));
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
  if (!S_ISDIR(info.st_mode)) {
    state.entries.push_back({path, name, mtime_seconds(info), mode, false});
    return;
  }
  if (!name.empty()) state.entries.push_back({path, name, mtime_seconds(info), mode, true});
  int error = 0;
  const std::vector<std::string> items = list_folder(path, error);
  if (error != 0) {
    state.warnings.warn(WarningKind::cannot_read, path.string(),
                        "Cannot read folder " + in_quotes(path) + ": " + os_error_text(error), error);
    return;
  }
  if (state.after_each_folder) state.after_each_folder();
  for (const std::string& item : items) {
    const std::string entry = escape_name(item);
    walk_folder(state, path / item, name.empty() ? entry : name + "/" + entry);
  }
}

}  // namespace dorvex
