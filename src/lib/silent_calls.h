// Calls that wait on a file system that may never answer (a FUSE daemon that hangs, a server that is gone). A
// watched call that shows no sign of life for the patience is answered notResponding, so that the page gets its
// connection back; its thread stays parked in the system call, since nothing takes a thread back from one, and
// its own answer, when it comes, is dropped. While a call on a place is parked so, a further call on that place
// is told at once and parks no further thread. Thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/failure.h"
#include "lib/command_call.h"

namespace qv {

class SilentCalls {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kPatience = std::chrono::seconds(3);

  explicit SilentCalls(Clock::duration patience = kPatience);
  ~SilentCalls();
  SilentCalls(const SilentCalls&) = delete;
  SilentCalls& operator=(const SilentCalls&) = delete;

  struct State;
  struct Entry;

  // Watches one call for as long as it lives.
  class Watch {
   public:
    Watch(std::shared_ptr<State> state, std::shared_ptr<Entry> entry);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // A sign of life: the file system answered something. From any thread.
    void alive();

   private:
    std::shared_ptr<State> state_;
    std::shared_ptr<Entry> entry_;
  };

  // Starts watching a call on `place` that answers through `responder`: silent for the patience, it is answered
  // with `silent`. Null when a call on that place is parked already: the caller then answers `silent` itself at
  // once, without touching the place.
  std::unique_ptr<Watch> watch(const std::string& place, const Responder& responder, const Failure& silent);

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv
