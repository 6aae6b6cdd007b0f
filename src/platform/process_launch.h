// Starting programs without waiting for them and without leaving zombies: every started process is reaped by a
// small detached waiter thread of its own. Argument lists only; nothing goes through a shell unless argv says so.
// Thread-safe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "common/cancel_flag.h"
#include "platform/platform.h"

namespace qv {

// A process that was started. Copies share one waiter; the process is reaped whether or not anyone asks.
class StartedProcess {
 public:
  struct Watch;
  StartedProcess(pid_t pid, std::shared_ptr<Watch> watch) : pid_(pid), watch_(std::move(watch)) {}
  pid_t pid() const { return pid_; }
  // The raw wait status once the process has ended and been reaped; nullopt while it still runs after `limit`.
  std::optional<int> wait_status_for(std::chrono::milliseconds limit) const;

 private:
  pid_t pid_;
  std::shared_ptr<Watch> watch_;
};

// Starts argv[0] (looked up on PATH) in the requested working folder, standard input from /dev/null, in a process group of
// its own, with no descriptor of the core beyond standard output and error.
std::variant<StartedProcess, std::error_code> spawn_process(const SpawnSpec& spec);

// How long an opener may take to say it found no program: xdg-open tries a list of browsers before it gives
// up, seconds on a busy machine. One still running after that has started a program and waits for it.
constexpr std::chrono::milliseconds kOpenerPatience{5000};

// Returns the wait status once the process has ended, or nullopt once `stop` is set (the process runs on,
// reaped by its waiter).
std::optional<int> wait_until_ended(const StartedProcess& process, const CancelFlag& stop);

// A wait status that is not a plain exit with 0, as the failure of `program`; nullopt for success.
std::optional<ProgramFailure> ended_badly(const std::string& program, int wait_status);

// Tries each candidate in turn; one that cannot be started is passed over. A started one that ends with a
// failure within `patience` fails the launch. nullopt on success; else that failure (the last start error
// when none could be started).
std::optional<ProgramFailure> launch_first(std::span<const std::vector<std::string>> candidates,
                                           std::chrono::milliseconds patience = kOpenerPatience);

}  // namespace qv
