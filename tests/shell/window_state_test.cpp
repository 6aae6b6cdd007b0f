/*
 * Tests how window states are written to and read from their file. They check the exact JSON
 * layout and the round trip, and that a missing or malformed file reads as no saved state while
 * one bad entry is dropped. They also check that a failed write leaves the old file unchanged, and
 * how the path is chosen from XDG_CONFIG_HOME or HOME. Each test works inside its own TempDir.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace qv {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const std::filesystem::path& path, std::string_view text) { std::ofstream(path) << text; }

TEST(WindowStateFile, RoundTripsInTheKeepersLayout) {
  testing::TempDir dir;
  // The identifier folder does not exist yet, so write_window_states must create it before the
  // read below can succeed.
  const auto path = dir.path() / "com.talvern.quorvastile" / ".window-state.json";
  // Fields in the order the expected JSON shows: width, height, x, y, prev_x, prev_y, maximized,
  // visible, decorated, fullscreen. The x of -30 checks that a negative position survives.
  const WindowStates states = {{"main", WindowState{1200, 700, -30, 40, 100, 120, true, true, false, false}}};
  write_window_states(path, states);
  EXPECT_EQ(read_text(path),
            "{\n  \"main\": {\n    \"width\": 1200,\n    \"height\": 700,\n    \"x\": -30,\n    \"y\": 40,\n"
            "    \"prev_x\": 100,\n    \"prev_y\": 120,\n    \"maximized\": true,\n    \"visible\": true,\n"
            "    \"decorated\": false,\n    \"fullscreen\": false\n  }\n}");
  EXPECT_EQ(read_window_states(path), states);
  // After the write the folder holds exactly one entry, the state file itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);  // no temporary left
}

TEST(WindowStateFile, MissingOrMalformedFilesMeanNoSavedState) {
  testing::TempDir dir;
  const auto path = dir.path() / ".window-state.json";
  EXPECT_TRUE(read_window_states(path).empty());
  // Each text is refused as a whole: empty, cut short, an array at the top, an entry that is no
  // object, missing fields, and a width given as a string.
  for (const std::string_view text : {"", "{", "[]", "{\"main\": 3}", "{\"main\": {\"width\": 1}}",
                                      "{\"main\": {\"width\": \"1\", \"height\": 2, \"x\": 0, \"y\": 0, \"prev_x\": 0, "
                                      "\"prev_y\": 0, \"maximized\": false, \"visible\": true, \"decorated\": true, "
                                      "\"fullscreen\": false}}"}) {
    write_text(path, text);
    EXPECT_TRUE(read_window_states(path).empty()) << text;
  }
  write_window_states(path, {{"main", WindowState{800, 600, 1, 2, 3, 4, false, true, true, true}}});
  std::string text = read_text(path);
  // Position 1 is just after the opening brace, so a bad entry is placed ahead of the valid "main"
  // one.
  text.insert(1, "\"broken\": {\"width\": true},");
  write_text(path, text);
  const WindowStates states = read_window_states(path);
  ASSERT_EQ(states.size(), 1u);
  // Only the bad entry is dropped; fullscreen true shows that "main" was read in full.
  EXPECT_TRUE(states.at("main").fullscreen);
}

TEST(WindowStateFile, AFailedWriteKeepsTheOldFile) {
  testing::TempDir dir;
  const auto path = dir.path() / ".window-state.json";
  write_window_states(path, {{"main", WindowState{900, 500, 0, 0, 0, 0, false, true, true, false}}});
  const std::string before = read_text(path);
  std::filesystem::create_directory(dir.path() / "blocker");
  // The path names an existing folder, so the write must throw.
  EXPECT_THROW(write_window_states(dir.path() / "blocker", {}), std::runtime_error);  // a folder in the way
  write_text(dir.path() / "file", "x");
  // A regular file stands where a folder would have to be created.
  EXPECT_THROW(write_window_states(dir.path() / "file" / "state.json", {}), std::runtime_error);
  EXPECT_EQ(read_text(path), before);
}

TEST(WindowStateFile, LivesInTheConfigFolderNamedAfterTheIdentifier) {
  // The value is copied into saved because setenv may overwrite the storage that getenv's pointer
  // points to.
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old_config ? old_config : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(window_state_path("com.talvern.quorvastile"), "/cfg/com.talvern.quorvastile/.window-state.json");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/someone", 1);
  // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
  EXPECT_EQ(window_state_path("id"), "/home/someone/.config/id/.window-state.json");
  if (old_config) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace qv
