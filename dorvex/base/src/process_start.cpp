#include "base/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "base/unique_fd.h"

namespace dorvex {
namespace {

// Fields of /proc/<pid>/stat after the command name: the state is field 3, the start time field 22.
constexpr int kStartTimeAfterName = 22 - 3;

}  // namespace

ProcessStart process_start(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return {errno == ENOENT || errno == ESRCH ? ProcessStart::State::gone : ProcessStart::State::unknown, 0};
  char text[1024];
  ssize_t size = -1;
  do size = ::read(fd.get(), text, sizeof text); while (size < 0 && errno == EINTR);
  if (size <= 0) return {};
  std::string_view rest(text, static_cast<std::size_t>(size));
  // The command name is in parentheses and may hold blanks and parentheses of its own.
  const std::size_t name_end = rest.rfind(')');
  if (name_end == std::string_view::npos) return {};
  rest.remove_prefix(name_end + 1);
  for (int field = 0; field < kStartTimeAfterName; ++field) {
    const std::size_t blank = rest.find(' ', 1);
    if (blank == std::string_view::npos) return {};
    rest.remove_prefix(blank);
  }
  rest.remove_prefix(1);
  std::uint64_t ticks = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), ticks);
  if (error != std::errc() || end == rest.data()) return {};
  return {ProcessStart::State::running, ticks};
}

}  // namespace dorvex
