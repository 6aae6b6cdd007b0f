// The window-state keeper's file: one JSON object keyed by window label, written with two-space
// indentation through a temporary file and a rename. Sizes and positions are physical pixels.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qv {

struct WindowState {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int prev_x = 0;  // where the window was before its last move
  int prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

inline constexpr const char* kWindowStateFile = ".window-state.json";

// $XDG_CONFIG_HOME/<identifier>/.window-state.json, with ~/.config when XDG_CONFIG_HOME is unset or
// relative; nothing when no home folder is known either.
std::optional<std::filesystem::path> window_state_path(std::string_view identifier);

// A missing, unreadable or malformed file means no saved state; a malformed record is skipped.
WindowStates read_window_states(const std::filesystem::path& path);

// Throws std::runtime_error with the system's reason when the file cannot be written; the old file
// then stays as it was.
void write_window_states(const std::filesystem::path& path, const WindowStates& states);

}  // namespace qv
