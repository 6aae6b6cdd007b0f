/*
 * Finds the user's base folders from an XDG variable, falling back to the home folder from $HOME
 * or the passwd entry.
 */
#include "common/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace qv {

std::optional<std::filesystem::path> user_base_folder(const char* variable, std::string_view below_home) {
  const char* set = std::getenv(variable);
  // A value that is empty or relative is ignored.
  if (set != nullptr && set[0] == '/') return std::filesystem::path(set);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = ::getpwuid(::getuid());
    // With no usable HOME and no passwd home, there is no folder to name.
    if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
    home = entry->pw_dir;
  }
  return std::filesystem::path(home) / below_home;
}

std::optional<std::string> user_state_folder() {
  const auto base = user_base_folder("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return (*base / kAppIdentifier).string();
}

}  // namespace qv
