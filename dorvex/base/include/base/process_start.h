// When a process started, as /proc tells it: what tells a running process from a later one that got its pid.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace dorvex {

struct ProcessStart {
  enum class State {
    running,  // `ticks` is its start time, in clock ticks since boot
    gone,     // no process has this pid
    unknown,  // /proc cannot tell
  };
  State state = State::unknown;
  std::uint64_t ticks = 0;
};

ProcessStart process_start(pid_t pid);

}  // namespace dorvex
