/*
 * Describes a file through statx, either the file open as a descriptor or a folder's entry without
 * following a link, and turns its identity into colon-separated text and back. Both lookups share
 * found; parse_identity reads the four fields in order through take_number.
 */
#include "fsops/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>

namespace qv {
namespace {

std::optional<FoundFile> found(int folder_fd, const char* name, int flags) {
  struct statx info {};
  if (::statx(folder_fd, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    return std::nullopt;
  }
  FoundFile file;
  file.identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  file.identity.inode = info.stx_ino;
  // Where the file system gives no making time, the mask lacks STATX_BTIME and both making fields
  // stay 0.
  if ((info.stx_mask & STATX_BTIME) != 0) {
    file.identity.made_seconds = info.stx_btime.tv_sec;
    file.identity.made_nanoseconds = info.stx_btime.tv_nsec;
  }
  file.mode = info.stx_mode;
  file.owner = info.stx_uid;
  file.size = info.stx_size;
  return file;
}

template <typename Number>
bool take_number(std::string_view& text, Number& value, bool last) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A field before the last must end at a colon, which is then skipped; the last must end the
  // text. For "1:2:3:4" each field takes its number, while "1:2:3:4:" fails on the last field.
  if (error != std::errc() || stop == text.data() || (last ? stop != end : stop == end || *stop != ':')) return false;
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + (last ? 0 : 1));
  return true;
}

}  // namespace

std::optional<FoundFile> found_file(int fd) { return found(fd, "", AT_EMPTY_PATH); }

std::optional<FoundFile> found_entry(int folder_fd, const char* name) {
  return found(folder_fd, name, AT_SYMLINK_NOFOLLOW);
}

std::string identity_text(const FileIdentity& identity) {
  return std::to_string(identity.device) + ":" + std::to_string(identity.inode) + ":" +
         std::to_string(identity.made_seconds) + ":" + std::to_string(identity.made_nanoseconds);
}

std::optional<FileIdentity> parse_identity(std::string_view text) {
  FileIdentity identity;
  if (!take_number(text, identity.device, false) || !take_number(text, identity.inode, false) ||
      !take_number(text, identity.made_seconds, false) || !take_number(text, identity.made_nanoseconds, true)) {
    return std::nullopt;
  }
  return identity;
}

}  // namespace qv
