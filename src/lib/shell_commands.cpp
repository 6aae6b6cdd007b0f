#include "lib/shell_commands.h"

#include <algorithm>
#include <array>

#include "drives/drives.h"
#include "fsops/unicode_text.h"
#include "platform/os_error_text.h"

namespace qv {
namespace {

// Terminals in the order they are tried, each started in the folder.
constexpr std::array<const char*, 2> kTerminals = {"x-terminal-emulator", "xterm"};

std::string cannot_open(const std::string& target, const std::string& description) {
  return "Cannot open " + target + ": " + description;
}

}  // namespace

bool is_openable_url(std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
  const std::u32string chars = utf8_chars(url);
  return std::none_of(chars.begin(), chars.end(), [](char32_t c) { return c == U'"' || is_unicode_white_space(c); });
}

BlockingJob sys_open(const CoreContext& core, const CommandArgs& args) {
  std::string drive = args.text("drive");
  std::vector<std::string> path = args.components("path");
  return [state = core.state, &platform = core.platform, drive = std::move(drive), path = std::move(path)] {
    const std::string target = resolve_drive_path(state->drive_table, platform, drive, path);
    if (const auto failure = platform.open_with_default_program(target)) throw CommandError(cannot_open(target, *failure));
    return Reply::value(nullptr);
  };
}

BlockingJob sys_open_url(const CoreContext& core, const CommandArgs& args) {
  std::string url = args.text("url");
  return [&platform = core.platform, url = std::move(url)] {
    if (!is_openable_url(url)) throw CommandError("Only http(s) links can be opened");
    if (const auto failure = platform.open_with_default_program(url)) throw CommandError(cannot_open(url, *failure));
    return Reply::value(nullptr);
  };
}

BlockingJob sys_run(const CoreContext& core, const CommandArgs& args) {
  std::string drive = args.text("drive");
  std::vector<std::string> path = args.components("path");
  std::string line = args.text("line");
  return [state = core.state, &platform = core.platform, drive = std::move(drive), path = std::move(path),
          line = std::move(line)] {
    const std::string folder = resolve_drive_path(state->drive_table, platform, drive, path);
    // The line is the program's argument, never spliced together with the folder.
    if (const std::error_code error = platform.start_process(SpawnSpec{{"/bin/sh", "-c", line}, folder})) {
      throw CommandError("Cannot run \"" + line + "\": " + os_error_text(error.value()));
    }
    return Reply::value(nullptr);
  };
}

BlockingJob sys_terminal(const CoreContext& core, const CommandArgs& args) {
  std::string drive = args.text("drive");
  std::vector<std::string> path = args.components("path");
  return [state = core.state, &platform = core.platform, drive = std::move(drive), path = std::move(path)] {
    const std::string folder = resolve_drive_path(state->drive_table, platform, drive, path);
    std::error_code error;
    for (const char* terminal : kTerminals) {
      error = platform.start_process(SpawnSpec{{terminal}, folder});
      if (!error) return Reply::value(nullptr);
    }
    throw CommandError("Cannot open a terminal: " + os_error_text(error.value()));
  };
}

}  // namespace qv
