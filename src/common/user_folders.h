// The program's folders of its own in the user's home, as the XDG base directories name them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Names the program's folder in each of the user's base folders (settings, data, state).
inline constexpr std::string_view kAppIdentifier = "com.talvern.quorvastile";

// The base folder that `variable` (such as "XDG_STATE_HOME") names when it holds an absolute path, else
// `below_home` (such as ".local/state") in the home folder ($HOME, else the passwd entry); nothing when no home
// folder is known either.
std::optional<std::filesystem::path> user_base_folder(const char* variable, std::string_view below_home);

// $XDG_STATE_HOME (else ~/.local/state) / the program's folder: what outlasts a restart, as a temporary folder may
// not; nothing when no home folder is known.
std::optional<std::string> user_state_folder();

}  // namespace qv
