// The calls that wait for the mount table to change (fs_mounts_changed), so that the page hears of a drive that
// comes or goes without asking: one thread waits in the system for a change and answers them 200 ms after it, with
// the table as the changes of that moment left it; at rest nothing runs and nobody asks. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/cancel_flag.h"
#include "lib/command_call.h"
#include "platform/platform.h"

namespace qv {

class MountChanges {
 public:
  MountChanges() = default;
  // Stops the watch and its thread; the calls still waiting get no answer.
  ~MountChanges();
  MountChanges(const MountChanges&) = delete;
  MountChanges& operator=(const MountChanges&) = delete;

  // Answers `responder` with the mount table's version once it is not `seen`: at once when it is not already,
  // or when `seen` is absent. A call whose `gone` is set is forgotten. Answers the system error ENOTSUP at once
  // where the system cannot tell changes. The first call starts the watch on `platform`, which must outlive this
  // object.
  void wait(Platform& platform, std::optional<std::uint64_t> seen, const Responder& responder, CancelFlag gone);

 private:
  struct Waiting {
    std::uint64_t seen;
    Responder responder;
    CancelFlag gone;
  };

  // The thread: answers the calls waiting at each change.
  void run(Platform& platform);

  std::mutex mutex_;
  std::vector<Waiting> waiting_;
  std::unique_ptr<MountTableWatch> watch_;
  bool unwatchable_ = false;
  std::thread thread_;  // last: joined before the members it uses go
};

}  // namespace qv
