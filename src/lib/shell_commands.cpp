#include "lib/shell_commands.h"

#include <algorithm>

#include "common/name_escape.h"
#include "fsops/io_failure.h"
#include "fsops/unicode_text.h"
#include "lib/caller_watch.h"
#include "lib/command_error.h"
#include "lib/location.h"
#include "lib/op_registry.h"
#include "lib/watched_place.h"
#include "platform/process_launch.h"
#include "platform/terminals.h"

namespace qv {
namespace {

// A program that could not be started by its system error; one that ended badly by its status or signal, named
// as given (a line the page sent, or an opener's name).
Failure program_failure(const ProgramFailure& failure) {
  if (failure.start_error != 0) return io_failure(failure.start_error);
  const Json program = escape_name(failure.program);
  if (failure.signal != 0) {
    return Failure(FailureKind::program_stopped, Json::object({{"program", program}, {"signal", failure.signal}}));
  }
  return Failure(FailureKind::program_ended, Json::object({{"program", program}, {"status", failure.exit_status}}));
}

// Targets are shown as the page named them.
Failure cannot_open(const std::string& target, const ProgramFailure& failure) {
  return Failure(FailureKind::cannot_open,
                 Json::object({{"target", escape_name(target)}, {"reason", program_failure(failure).json()}}));
}

Failure cannot_run(const std::string& line, int start_error) {
  return Failure(FailureKind::cannot_run,
                 Json::object({{"line", escape_name(line)}, {"reason", io_failure(start_error).json()}}));
}

}  // namespace

bool is_openable_url(std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
  const std::u32string chars = utf8_chars(url);
  return std::none_of(chars.begin(), chars.end(), [](char32_t c) { return c == U'"' || is_unicode_white_space(c); });
}

BlockingJob sys_open(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), where = Location::read(args)] {
    const std::string target = locate(where);
    if (const auto failure = locate.platform().open_with_default_program(target)) {
      throw CommandError(cannot_open(target, *failure));
    }
    return Reply::value(nullptr);
  };
}

BlockingJob sys_open_url(const CoreContext& core, const CommandArgs& args) {
  std::string url = args.text("url");
  return [&platform = core.platform, url = std::move(url)] {
    if (!is_openable_url(url)) throw CommandError(Failure(FailureKind::not_a_web_link));
    if (const auto failure = platform.open_with_default_program(url)) throw CommandError(cannot_open(url, *failure));
    return Reply::value(nullptr);
  };
}

// With an operation `op` and a channel `started`, the call says on the channel when the program runs and answers
// once it has ended, so that the page can show what it changed: null, or programEnded / programStopped with the
// line when it ended with a status other than 0 or by a signal (a program the shell does not find ends with 127);
// a cancel of the operation, or the caller going, ends the wait with null and leaves the program running.
// Without them it answers as soon as the program runs.
BlockingJob sys_run(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  // Names the page put into the line are escaped as all names are.
  std::string line = unescape_name(args.text("line"));
  const std::optional<std::uint32_t> op = args.optional_op("op");
  std::optional<ChannelSender> started = args.optional_channel("started");
  std::vector<SilentCalls::Place> places{watched_place(core, where)};
  return {std::move(places), [locate = Locator(core), where = std::move(where), line = std::move(line), op,
                              started = std::move(started), caller = args.call().caller](SilentCalls::Watch& watch) {
    const std::string folder = locate(where);
    // the program starts in the folder, and may run long
    settle_once_answered(watch, {folder});
    // The line is the program's argument, never spliced together with the folder.
    const SpawnSpec spec{{"/bin/sh", "-c", line}, folder};
    if (!op || !started) {
      const std::error_code error = locate.platform().start_process(spec);
      if (error) throw CommandError(cannot_run(line, error.value()));
      return Reply::value(nullptr);
    }
    OpRegistry& registry = locate.state().op_registry;
    const CancelFlag stop = registry.get_cancel_flag(*op);
    const OpEntry entry(registry, *op);
    stop_when_caller_gone(caller, stop);
    const ProgramRun run = locate.platform().run_process(
        spec, [&] { started->send(Json(nullptr)); }, stop);
    if (run.start_error) throw CommandError(cannot_run(line, run.start_error.value()));
    if (run.wait_status) {
      if (const auto failure = ended_badly(line, *run.wait_status)) throw CommandError(program_failure(*failure));
    }
    return Reply::value(nullptr);
  }};
}

BlockingJob sys_terminal(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  std::vector<SilentCalls::Place> places{watched_place(core, where)};
  return {std::move(places), [locate = Locator(core), where = std::move(where)](SilentCalls::Watch& watch) {
    const std::string folder = locate(where);
    settle_once_answered(watch, {folder});
    Platform& platform = locate.platform();
    std::error_code error;
    std::string tried;
    for (const SpawnSpec& terminal : terminal_candidates(platform.env("TERMINAL"), folder)) {
      error = platform.start_process(terminal);
      if (!error) return Reply::value(nullptr);
      tried += (tried.empty() ? "" : ", ") + terminal.argv.front();
    }
    throw CommandError(Failure(FailureKind::no_terminal,
                               Json::object({{"reason", io_failure(error.value()).json()}, {"tried", tried}})));
  }};
}

}  // namespace qv
