// Whether the roots of local mounts are folders (a single file bound over a path is no drive). Each mount is
// asked on a thread of its own and waited for a bounded time: a mount that does not answer (a dead disk, a
// FUSE daemon that hangs) holds its own thread, never the caller, and costs only its own drive. A mount is
// asked once; later listings take its answer, and one that is still silent is not asked again.
// Thread-safe.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv {

// A local mount to ask about: its root folder, and its identity, by which its answer is kept.
struct MountRoot {
  std::string identity;
  std::string path;
};

class MountProbes {
 public:
  using Clock = std::chrono::steady_clock;

  explicit MountProbes(Clock::duration patience = std::chrono::seconds(2)) : patience_(patience) {}

  // One answer per mount, in order: whether its root is a folder, or nullopt when it has not answered within
  // the patience of its question. Mounts not in `mounts` are forgotten. `platform` must outlive every
  // question it is asked.
  std::vector<std::optional<bool>> folders(Platform& platform, const std::vector<MountRoot>& mounts);

 private:
  struct Question;

  Clock::duration patience_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Question>> questions_;  // by mount identity
};

}  // namespace qv
