// Calls that wait on a file system that may never answer (a FUSE daemon that hangs, a server that is gone). A
// watched call that shows no sign of life for the patience is answered notResponding, so that the page gets its
// connection back; its thread stays parked in the system call, since nothing takes a thread back from one, and
// its own answer, when it comes, is dropped. A cancelled call has a short patience: its thread may sit in a
// system call that never sees the cancel.
//
// A hung file system costs only itself, and only a few threads:
// - a call on a place where a call is parked is told at once, without a thread;
// - a call on a place where another call has not answered yet (no sign of life, not ended) waits for that one,
//   without a thread where its caller can hand it on: it starts at that call's first sign of life or end, or is
//   told at once when that call is parked;
// - one file system holds at most Limits::most_unanswered calls that have not answered yet or are parked: further
//   calls on it wait without a thread, and once that many are parked, they are told at once. Other file systems
//   are not held up.
// Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cancel_flag.h"
#include "lib/command_call.h"

namespace qv {

class SilentCalls {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    Clock::duration patience = std::chrono::seconds(3);
    // A cancelled call answers within this once its work sees the cancel; past it, its thread is stuck.
    Clock::duration cancelled_patience = std::chrono::milliseconds(300);
    std::size_t most_unanswered = 16;  // per file system
  };

  SilentCalls();
  explicit SilentCalls(Limits limits);
  ~SilentCalls();
  SilentCalls(const SilentCalls&) = delete;
  SilentCalls& operator=(const SilentCalls&) = delete;

  // Where a call waits: the place as the page named it ("E:/a/b"), which a notResponding answer names, and the
  // file system that holds it (any text that tells file systems apart).
  struct Place {
    std::string shown;
    std::string file_system;
  };

  struct State;
  struct Entry;

  // Watches one call for as long as it lives. A watch made without a state (a job run outside the dispatcher)
  // watches nothing.
  class Watch {
   public:
    Watch() = default;
    Watch(std::shared_ptr<State> state, std::shared_ptr<Entry> entry);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // A sign of life: the file system answered something, and the quiet time starts again. From any thread.
    void alive();
    // The call waits on its place `index` from now on (a call on several places looks at one at a time).
    void looking_at(std::size_t index);
    // The file system has answered: what the call does from now on (a flush, an archive, a program) may rightly
    // take long without a sign, and is left to end. Cheap once called.
    void settled();
    // Judged with the short patience once `flag` is set.
    void cancelled_by(CancelFlag flag);

   private:
    std::shared_ptr<State> state_;
    std::shared_ptr<Entry> entry_;
  };

  // What becomes of a call that may not start now: its watch once it may start, or null once it was told.
  using Start = std::function<void(std::unique_ptr<Watch>)>;

  // Takes a call on `places` (at least one), first looking at the first, that answers through `responder`. Its
  // watch when it may start now. Otherwise null, and `later` runs once, on the thread that decided: with null as
  // soon as the call was told notResponding (at once, or after it waited), or with its watch once it may start.
  std::unique_ptr<Watch> admit(std::vector<Place> places, const Responder& responder, Start later);

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv
