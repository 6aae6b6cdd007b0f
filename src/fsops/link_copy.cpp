#include "fsops/link_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/temporary_name.h"
#include "fsops/folders.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

std::string link_text(const std::string& path, const struct stat& own) {
  // st_size is the text's length, but a link may be changed meanwhile: one byte more shows a longer text.
  std::string text(static_cast<std::size_t>(own.st_size) + 1, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0) fail(errno);
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

bool same_item(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Replacing the link itself, or the very file it leads to, with the link would lose that file.
void refuse_own_target(const std::string& source, const struct stat& own, const struct stat& existing) {
  struct stat led_to {};
  const bool leads_to_it = !S_ISLNK(existing.st_mode) && ::stat(source.c_str(), &led_to) == 0 && same_item(led_to, existing);
  if (same_item(own, existing) || leads_to_it) throw FsError(FsFault::same_file);
}

// The link's own times; a file system that keeps none for links loses nothing else.
void take_times(const std::string& path, const struct stat& own) {
  const struct timespec times[2] = {own.st_atim, own.st_mtim};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

std::string read_link_text(const std::string& path) {
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0) fail(errno);
  if (!S_ISLNK(own.st_mode)) fail(EINVAL);
  return link_text(path, own);
}

bool copy_link(dorvex::FileSystem& files, const std::string& source, const struct stat& own, const std::string& target,
               WhenTaken when_taken) {
  const std::string text = link_text(source, own);
  struct stat existing {};
  const bool taken = ::lstat(target.c_str(), &existing) == 0;
  if (taken && when_taken == WhenTaken::keep) return false;
  if (taken) refuse_own_target(source, own, existing);
  if (!taken) create_parent_folders(target);
  return place_link(files, text, target, when_taken, [&own](const std::string& path) { take_times(path, own); });
}

bool place_link(dorvex::FileSystem& files, const std::string& text, const std::string& target, WhenTaken when_taken,
                const std::function<void(const std::string&)>& stamp) {
  // a link's text ends at its first NUL: one holding it would lead elsewhere than it says
  if (text.find('\0') != std::string::npos) fail(EINVAL);
  if (when_taken == WhenTaken::keep) {
    // symlink never replaces: a name taken meanwhile is EEXIST
    if (::symlink(text.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) return false;
      fail(errno);
    }
    stamp(target);
    return true;
  }
  // symlink never follows nor replaces what holds the name, so nobody else's file can be taken over
  const std::string part = dorvex::temporary_path(target, dorvex::unpredictable_tag('c'));
  if (::symlink(text.c_str(), part.c_str()) != 0) fail(errno);
  stamp(part);
  if (files.rename(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str()) != 0) {
    const int error = errno;
    files.unlink(AT_FDCWD, part.c_str());
    fail(error);
  }
  return true;
}

}  // namespace qv
