/*
 * Builds the JSON description of one file or folder from its stat information, using the helpers
 * here for the time and the permission bits.
 */
#include "fsops/fs_entry.h"

#include <cstdint>

#include "common/name_escape.h"
#include "fsops/file_version.h"

namespace qv {

double mtime_millis(const struct timespec& mtime) {
  // Negative seconds and exactly the epoch answer 0. For example, tv_sec 1 with tv_nsec 500000000
  // gives 1500.
  if (mtime.tv_sec < 0 || (mtime.tv_sec == 0 && mtime.tv_nsec == 0)) return 0.0;
  const std::int64_t millis = static_cast<std::int64_t>(mtime.tv_sec) * 1000 + mtime.tv_nsec / 1'000'000;
  return static_cast<double>(millis);
}

unsigned permission_bits(const struct stat& info) { return info.st_mode & 07777; }

Json write_fs_entry(std::string_view name, const struct stat& info, bool link) {
  const bool is_dir = S_ISDIR(info.st_mode);
  Json entry = Json::object();
  entry["name"] = escape_name(name);
  entry["isDir"] = is_dir;
  // Folders always report size 0, whatever st_size holds.
  entry["size"] = is_dir ? std::uint64_t{0} : static_cast<std::uint64_t>(info.st_size);
  entry["mtime"] = mtime_millis(info.st_mtim);
  entry["hidden"] = name.starts_with('.');
  entry["link"] = link;
  entry["mode"] = permission_bits(info);
  if (S_ISREG(info.st_mode)) entry["version"] = version_text(version_of(info));
  return entry;
}

}  // namespace qv
