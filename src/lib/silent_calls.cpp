#include "lib/silent_calls.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

struct SilentCalls::Entry {
  Entry(std::string p, Responder r, Failure f) : place(std::move(p)), responder(std::move(r)), silent(std::move(f)) {}
  const std::string place;
  const Responder responder;
  const Failure silent;
  std::atomic<std::uint64_t> signs{0};
  // guarded by the state's mutex
  std::uint64_t signs_seen = 0;
  Clock::time_point quiet_since = Clock::now();
  bool answered = false;
};

struct SilentCalls::State {
  explicit State(Clock::duration p) : patience(p) {}

  // Answers the calls silent for the patience; how long to wait before looking again.
  Clock::duration answer_silent() {
    std::vector<std::shared_ptr<Entry>> silent;
    {
      const std::lock_guard lock(mutex);
      const Clock::time_point now = Clock::now();
      for (const auto& entry : watched) {
        if (entry->answered) continue;
        const std::uint64_t signs = entry->signs.load(std::memory_order_relaxed);
        if (signs != entry->signs_seen) {
          entry->signs_seen = signs;
          entry->quiet_since = now;
        } else if (now - entry->quiet_since >= patience) {
          entry->answered = true;
          silent.push_back(entry);
        }
      }
    }
    // outside the lock: the answer goes through the transport's own locks
    for (const auto& entry : silent) entry->responder.reply(Reply::error(entry->silent));
    return std::max<Clock::duration>(patience / 4, std::chrono::milliseconds(10));
  }

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (watched.empty()) {
        changed.wait(lock);
        continue;
      }
      lock.unlock();
      const Clock::duration pause = answer_silent();
      lock.lock();
      changed.wait_for(lock, pause, [this] { return stopping; });
    }
  }

  const Clock::duration patience;
  std::mutex mutex;
  std::condition_variable changed;
  // the calls waiting, those answered while still waiting (parked) among them
  std::vector<std::shared_ptr<Entry>> watched;
  bool stopping = false;
  std::thread thread;  // started with the first watch
};

SilentCalls::SilentCalls(Clock::duration patience) : state_(std::make_shared<State>(patience)) {}

SilentCalls::~SilentCalls() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  if (state_->thread.joinable()) state_->thread.join();
}

std::unique_ptr<SilentCalls::Watch> SilentCalls::watch(const std::string& place, const Responder& responder,
                                                        const Failure& silent) {
  auto entry = std::make_shared<Entry>(place, responder, silent);
  {
    const std::lock_guard lock(state_->mutex);
    const auto parked = [&place](const std::shared_ptr<Entry>& e) { return e->answered && e->place == place; };
    if (std::ranges::any_of(state_->watched, parked)) return nullptr;
    state_->watched.push_back(entry);
    if (!state_->thread.joinable()) state_->thread = std::thread([state = state_.get()] { state->run(); });
  }
  state_->changed.notify_all();
  return std::make_unique<Watch>(state_, std::move(entry));
}

SilentCalls::Watch::Watch(std::shared_ptr<State> state, std::shared_ptr<Entry> entry)
    : state_(std::move(state)), entry_(std::move(entry)) {}

SilentCalls::Watch::~Watch() {
  const std::lock_guard lock(state_->mutex);
  std::erase(state_->watched, entry_);
}

void SilentCalls::Watch::alive() { entry_->signs.fetch_add(1, std::memory_order_relaxed); }

}  // namespace qv
