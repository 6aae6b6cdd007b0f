// The page's writes between their pieces: which part file each one grows in. A later piece finds its part file
// only through here, never by its name alone, so it never writes into a file that someone else put at that
// name. A write that no piece has touched for a while (its page was closed part-way), or whose page was left or
// loaded again, is dropped with its part file. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/file_system.h"
#include "fsops/part_file.h"

namespace qv {

class PartWrites {
 public:
  using Clock = std::chrono::steady_clock;
  // The page sends the pieces of one file back to back; minutes between two of them mean it is gone.
  static constexpr Clock::duration kAbandonedAfter = std::chrono::minutes(10);

  struct Key {
    std::string path;  // the target as the page named it
    std::string tag;
    auto operator<=>(const Key&) const = default;
  };

  PartWrites() = default;
  PartWrites(const PartWrites&) = delete;
  PartWrites& operator=(const PartWrites&) = delete;
  // Stops the tidying; part files still held stay on disk for the next run's tidying up.
  ~PartWrites();

  // Takes the write out for a piece to work on (or for good); nullopt when there is none. Taken out, it is
  // never dropped as abandoned.
  std::optional<PartFileRecord> take(const Key& key);
  // Holds a write until its next piece. Its part file is removed through `files` when no piece takes it for
  // the abandon time.
  void hold(Key key, PartFileRecord record, dorvex::FileSystem& files);
  // How long a write may wait for its next piece; kAbandonedAfter unless a test shortens it.
  void abandon_after(Clock::duration idle);
  // The page that sent the writes held now is gone: they are dropped with their part files, off the calling
  // thread. A write a piece has taken out is held again after it, and waits for its next piece as before.
  void abandon_all();

 private:
  struct Held {
    PartFileRecord record;
    dorvex::FileSystem* files;
    Clock::time_point touched;
  };

  void tidy(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<Key, Held> held_;
  Clock::duration abandoned_after_ = kAbandonedAfter;
  std::uint64_t changes_ = 0;  // counts holds and new abandon times, which the tidier must look at
  std::jthread tidier_;  // started with the first held write; last, so it stops before the rest goes
};

}  // namespace qv
