#include "lib/watched_place.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "drives/drive_error.h"

namespace qv {
namespace {

std::string shown_place(const Location& where) {
  std::string place;
  for (const char c : where.drive) place.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  place.push_back(':');
  for (const std::string& component : where.path) place += "/" + component;
  if (where.path.empty()) place.push_back('/');
  return place;
}

std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// An answer of any kind, a failure too, is what is looked for.
bool look_at(const std::string& path) {
  struct statx facts {};
  return ::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE, &facts) == 0;
}

}  // namespace

SilentCalls::Place watched_place(const CoreContext& core, const Location& location) {
  std::string shown = shown_place(location);
  std::string file_system;
  try {
    const std::string path = Locator(core).without_listing(location);
    file_system = core.state->drive_table.mount_identities().holding(core.platform, path);
  } catch (const DriveError&) {
    // the job fails with it; its drive stands for its file system meanwhile
  }
  if (file_system.empty()) file_system = shown.substr(0, shown.find(':') + 1);
  return {std::move(shown), std::move(file_system)};
}

void settle_once_answered(SilentCalls::Watch& watch, const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    watch.looking_at(i);
    // a name not (yet) there may be answered from what the system keeps of the folder; the folder is asked
    if (!look_at(paths[i]) && errno == ENOENT) look_at(parent_folder(paths[i]));
  }
  watch.settled();
}

}  // namespace qv
