// Test helpers for media fixtures: a temporary folder, running the installed tools (sox, espeak-ng, ImageMagick),
// and reading a made file back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvex::testing {

class MediaTempDir {
 public:
  MediaTempDir();
  ~MediaTempDir();
  MediaTempDir(const MediaTempDir&) = delete;
  MediaTempDir& operator=(const MediaTempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs the program (looked up on PATH) with its output discarded and returns its exit status; -1 when it could
// not be started.
int run_tool(const std::vector<std::string>& argv);

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path);

}  // namespace dorvex::testing
