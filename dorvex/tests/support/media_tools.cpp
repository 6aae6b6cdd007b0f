/*
 * Process and file helpers for media tests that call external tools: a temporary directory that is
 * removed with its contents on destruction, a tool runner that returns the exit code, and a binary
 * whole-file reader.
 */
#include "support/media_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace dorvex::testing {

MediaTempDir::MediaTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dvx-media-XXXXXX").string();
  // mkdtemp fills in the X's of pattern in place, so the created name is read back from the
  // buffer.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

MediaTempDir::~MediaTempDir() {
  std::error_code ignored;
  // Removal errors are ignored so that the destructor does not throw.
  std::filesystem::remove_all(path_, ignored);
}

int run_tool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // argv must hold at least the program name, which posix_spawnp looks up on PATH. Standard output
  // and error go to /dev/null.
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  // Retries a wait cut short by a signal. A failed spawn, a failed wait or a child that did not
  // exit normally all give -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dorvex::testing
