/*
 * Helpers for tests that use command-line compressors. run_tool spawns a program with its standard
 * output sent to a file and waits for it to finish. gzip_member_body skips a gzip header to reach
 * the Deflate data, and read_file and write_file move whole files.
 */
#include "support/external_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace deflate_rebuild::testing {

void run_tool(const std::vector<std::string>& argv, const std::filesystem::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers; the strings in argv outlive the call, so the pointers
  // stay valid throughout.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  // The wait is repeated until it succeeds, so an interrupted waitpid does not leave status
  // unread.
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

std::span<const std::uint8_t> gzip_member_body(std::span<const std::uint8_t> file) {
  // Eighteen bytes are the 10-byte header plus the 8-byte trailer; method 8 is Deflate.
  if (file.size() < 18 || file[0] != 0x1F || file[1] != 0x8B || file[2] != 8) {
    throw std::runtime_error("not a gzip file");
  }
  const std::uint8_t flags = file[3];
  std::size_t at = 10;
  // FEXTRA is a two-byte little-endian length followed by that many bytes.
  if ((flags & 0x04) != 0) at += 2 + (file[10] | file[11] << 8);
  // FNAME and FCOMMENT are zero-terminated strings, and the ++at steps past the terminator.
  for (const std::uint8_t text_flag : {0x08, 0x10}) {
    if ((flags & text_flag) == 0) continue;
    while (at < file.size() && file[at] != 0) ++at;
    ++at;
  }
  if ((flags & 0x02) != 0) at += 2;
  if (at >= file.size()) throw std::runtime_error("gzip header runs past the file");
  return file.subspan(at);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace deflate_rebuild::testing
