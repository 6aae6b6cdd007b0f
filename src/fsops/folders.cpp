/*
 * Makes folders along with their missing parents, finds the folder part of a path, resolves
 * folders through realpath and sets a folder's time and mode. create_folders climbs with
 * parent_folder from the target until a mkdir succeeds or finds a folder, then makes the levels it
 * passed from the top down. Every error other than a missing parent leaves as FsError through
 * fail.
 */
#include "fsops/folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdlib.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "base/unique_fd.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

bool is_folder(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a folder counts as a folder here.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

enum class Made { yes, parent_missing };

// A lost race is no error: EEXIST with a folder now in place counts as made, while ENOENT means a
// level above is missing.
Made make_folder(const std::string& path) {
  // The process umask trims the 0777 mode.
  if (::mkdir(path.c_str(), 0777) == 0) return Made::yes;
  const int error = errno;
  if (error == ENOENT) return Made::parent_missing;
  if (error == EEXIST && is_folder(path)) return Made::yes;
  fail(error);
}

}  // namespace

// Trailing slashes are dropped first. "/a/b//" ends at "/a/b", whose last slash at index 2 gives
// "/a". A name with no slash gives ".", and "/" keeps end 1, finds the slash at 0 and gives "/".
std::string parent_folder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string resolved_folder(const std::string& folder) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
  if (!real) fail(errno);
  return real.get();
}

// The resolved root "/" becomes empty so that the join has no double slash: "/f" gives "/f", and
// "/tmp/x/f" with /tmp/x a link to /data/x gives "/data/x/f".
std::string real_place(const std::string& path) {
  const std::string folder = resolved_folder(parent_folder(path));
  return (folder == "/" ? "" : folder) + "/" + path.substr(path.rfind('/') + 1);
}

void create_folders(const std::string& path) {
  // Most calls find the folder there: a look is cheaper than a refused mkdir, which locks the parent.
  if (is_folder(path)) return;
  // Climb until a level can be made or exists, then make the missing ones below it from the top down.
  std::vector<std::string> missing;
  std::string level = path;
  while (make_folder(level) == Made::parent_missing) {
    const std::string parent = parent_folder(level);
    // "/" and "." are their own parents, so the climb ends with ENOENT once mkdir still finds no
    // parent at the top.
    if (parent == level) fail(ENOENT);
    missing.push_back(std::move(level));
    level = parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // ENOENT here means a level made just above has been removed in the meantime.
    if (make_folder(*it) == Made::parent_missing) fail(ENOENT);
  }
}

void set_folder_state(dorvex::FileSystem& files, const std::string& path, std::optional<mode_t> mode,
                      std::optional<std::uint64_t> mtime_ms) {
  // O_NOFOLLOW refuses a link at the final name, and O_DIRECTORY refuses a file.
  const dorvex::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) throw FsError::system(errno);
  if (mtime_ms) {
    // For example, 1700000123456 ms gives 1700000123 s and 456000000 ns.
    const auto seconds = static_cast<time_t>(*mtime_ms / 1000);
    const auto nanoseconds = static_cast<long>(*mtime_ms % 1000) * 1'000'000;
    // UTIME_OMIT leaves the access time as it is; only the modification time changes.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    if (::futimens(folder.get(), times) != 0) throw FsError::system(errno);
  }
  if (mode && files.fchmod(folder.get(), *mode & 0777) != 0 && !modes_unsupported(errno)) {
    throw FsError::system(errno);
  }
}

void create_parent_folders(const std::string& path) { create_folders(parent_folder(path)); }

}  // namespace qv
