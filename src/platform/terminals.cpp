/*
 * Builds the ordered list of terminal programs to try for opening a folder: the user's own
 * terminal first, then a fixed list whose "{folder}" placeholders are filled in. Every candidate
 * also carries the folder as its working folder. A known terminal whose program name is already
 * listed is skipped, so the user's terminal is not listed a second time with the known arguments.
 */
#include "platform/terminals.h"

#include <algorithm>
#include <string_view>

namespace qv {
namespace {

constexpr std::string_view kFolder = "{folder}";

// Argument lists in which "{folder}" stands for the folder; those without it open where they are started.
const std::vector<std::vector<std::string>>& known_terminals() {
  // Built once, on the first call; its order is kept in the candidates.
  static const std::vector<std::vector<std::string>> terminals = {
      {"x-terminal-emulator"},
      {"gnome-terminal", "--working-directory={folder}"},
      {"kgx", "--working-directory={folder}"},
      {"konsole", "--workdir", "{folder}"},
      {"xfce4-terminal", "--working-directory={folder}"},
      {"mate-terminal", "--working-directory={folder}"},
      {"lxterminal", "--working-directory={folder}"},
      {"tilix", "--working-directory={folder}"},
      {"terminator", "--working-directory={folder}"},
      {"alacritty", "--working-directory", "{folder}"},
      {"kitty", "--directory", "{folder}"},
      {"wezterm", "start", "--cwd", "{folder}"},
      {"foot", "--working-directory={folder}"},
      {"xterm"},
  };
  return terminals;
}

std::string with_folder(std::string argument, const std::string& folder) {
  // Only the first "{folder}" in an argument is replaced: "--working-directory={folder}" with
  // /home/a gives "--working-directory=/home/a", one argument however many spaces the folder
  // holds.
  if (const auto at = argument.find(kFolder); at != std::string::npos) argument.replace(at, kFolder.size(), folder);
  return argument;
}

}  // namespace

std::vector<SpawnSpec> terminal_candidates(const std::optional<std::string>& user_terminal, const std::string& folder) {
  std::vector<SpawnSpec> candidates;
  // The user's terminal gets no arguments and relies on the working folder alone.
  if (user_terminal && !user_terminal->empty()) candidates.push_back(SpawnSpec{{*user_terminal}, folder});
  for (const std::vector<std::string>& terminal : known_terminals()) {
    // Only program names are compared, so choosing "konsole" drops the known konsole entry with
    // its --workdir arguments.
    const bool listed = std::any_of(candidates.begin(), candidates.end(),
                                    [&](const SpawnSpec& spec) { return spec.argv.front() == terminal.front(); });
    if (listed) continue;
    SpawnSpec spec{{}, folder};
    for (const std::string& argument : terminal) spec.argv.push_back(with_folder(argument, folder));
    candidates.push_back(std::move(spec));
  }
  return candidates;
}

}  // namespace qv
