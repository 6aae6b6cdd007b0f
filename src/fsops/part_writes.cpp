/*
 * Keeps part-file records in a map keyed by path and tag, each stamped with when it was last held,
 * and removes the part file of any record that waits past the abandon time. hold stores or
 * replaces a record, counts the change and starts the tidier thread on first use. take removes a
 * record under the mutex, so the tidier no longer sees it. The tidier sleeps until the earliest
 * due time, a counted change or a stop.
 */
#include "fsops/part_writes.h"

#include <vector>

namespace qv {

PartWrites::~PartWrites() {
  tidier_.request_stop();
  if (tidier_.joinable()) tidier_.join();
}

std::optional<PartFileRecord> PartWrites::take(const Key& key) {
  const std::lock_guard lock(mutex_);
  const auto found = held_.find(key);
  if (found == held_.end()) return std::nullopt;
  PartFileRecord record = std::move(found->second.record);
  held_.erase(found);
  return record;
}

void PartWrites::hold(Key key, PartFileRecord record, dorvex::FileSystem& files) {
  {
    const std::lock_guard lock(mutex_);
    held_.insert_or_assign(std::move(key), Held{std::move(record), &files, Clock::now()});
    ++changes_;
    if (!tidier_.joinable()) tidier_ = std::jthread([this](std::stop_token stop) { tidy(std::move(stop)); });
  }
  changed_.notify_all();
}

void PartWrites::abandon_after(Clock::duration idle) {
  {
    const std::lock_guard lock(mutex_);
    abandoned_after_ = idle;
    ++changes_;
  }
  changed_.notify_all();
}

void PartWrites::abandon_all() {
  {
    const std::lock_guard lock(mutex_);
    // due at once: the tidier removes them on its own thread
    for (auto& [key, write] : held_) write.touched = Clock::time_point::min();
    ++changes_;
  }
  changed_.notify_all();
}

void PartWrites::tidy(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    std::vector<Held> abandoned;
    auto next = Clock::time_point::max();
    const auto now = Clock::now();
    for (auto each = held_.begin(); each != held_.end();) {
      const auto due = each->second.touched + abandoned_after_;
      if (due <= now) {
        abandoned.push_back(std::move(each->second));
        each = held_.erase(each);
      } else {
        next = std::min(next, due);
        ++each;
      }
    }
    if (!abandoned.empty()) {
      // Part files are removed with the mutex released, so hold and take never wait on disk work;
      // the loop then scans again, since the map may have changed meanwhile.
      lock.unlock();
      for (const Held& write : abandoned) remove_part_file(*write.files, write.record);
      lock.lock();
      continue;
    }
    // A hold or a new abandon time during the wait changes this counter and wakes the tidier to
    // recompute next.
    const std::uint64_t seen = changes_;
    const auto changed = [this, seen] { return changes_ != seen; };
    if (next == Clock::time_point::max()) {
      changed_.wait(lock, stop, changed);
    } else {
      changed_.wait_until(lock, stop, next, changed);
    }
  }
}

}  // namespace qv
