#include "lib/silent_calls.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "common/name_escape.h"

namespace qv {
namespace {

using Clock = SilentCalls::Clock;

Failure not_responding(const std::string& place) {
  return Failure(FailureKind::not_responding, Json::object({{"path", escape_name(place)}}));
}

}  // namespace

struct SilentCalls::Entry {
  Entry(std::vector<Place> p, Responder r) : places(std::move(p)), responder(std::move(r)) {}
  const std::vector<Place> places;
  const Responder responder;
  std::atomic<std::uint64_t> signs{0};
  std::atomic<bool> settling{false};  // settled() was called: later calls cost nothing
  // guarded by the state's mutex
  std::size_t at = 0;
  std::uint64_t signs_seen = 0;
  Clock::time_point quiet_since = Clock::now();
  bool parked = false;  // answered while its thread is still in the call
  bool settled = false;
  CancelFlag cancel;

  const Place& place() const { return places[at]; }
  bool judged() const { return !parked && !settled; }
  // Holds its place and counts against its file system until it shows a sign of life.
  bool unanswered() const { return judged() && signs.load(std::memory_order_relaxed) == 0; }
};

struct SilentCalls::State : std::enable_shared_from_this<State> {
  explicit State(Limits l) : limits(l) {}

  struct Waiting {
    std::vector<Place> places;
    Responder responder;
    Start later;
  };

  enum class Verdict { start, wait, refuse };
  struct Decision {
    Verdict verdict = Verdict::start;
    std::size_t place = 0;  // the place refused
  };

  // What the calls watched now say about a call on `places`.
  Decision judge(const std::vector<Place>& places) const {
    bool wait = false;
    for (std::size_t i = 0; i < places.size(); ++i) {
      const Place& place = places[i];
      std::size_t parked = 0;
      std::size_t unanswered = 0;
      for (const auto& entry : watched) {
        const Place& other = entry->place();
        const bool holds = entry->unanswered();
        if (other.shown == place.shown) {
          if (entry->parked) return {Verdict::refuse, i};
          wait = wait || holds;
        }
        if (other.file_system == place.file_system) {
          parked += entry->parked ? 1 : 0;
          unanswered += holds ? 1 : 0;
        }
      }
      if (parked >= limits.most_unanswered) return {Verdict::refuse, i};
      wait = wait || parked + unanswered >= limits.most_unanswered;
    }
    return {wait ? Verdict::wait : Verdict::start};
  }

  std::shared_ptr<Entry> add(std::vector<Place> places, const Responder& responder) {
    auto entry = std::make_shared<Entry>(std::move(places), responder);
    watched.push_back(entry);
    if (!thread.joinable()) thread = std::thread([this] { run(); });
    changed.notify_all();
    return entry;
  }

  // What to do once the lock is let go: answers to send, and calls to start.
  struct Outcome {
    std::vector<std::pair<Responder, Failure>> answers;
    std::vector<Start> told;  // of waiting calls among the answers
    std::vector<std::pair<Start, std::shared_ptr<Entry>>> starts;
  };

  // Takes the waiting calls again after the calls watched changed.
  void reconsider(Outcome& outcome) {
    std::vector<Waiting> still;
    for (Waiting& call : waiting) {
      const Decision decision = judge(call.places);
      if (decision.verdict == Verdict::refuse) {
        outcome.answers.emplace_back(call.responder, not_responding(call.places[decision.place].shown));
        outcome.told.push_back(std::move(call.later));
      } else if (decision.verdict == Verdict::start) {
        outcome.starts.emplace_back(std::move(call.later), add(std::move(call.places), call.responder));
      } else {
        still.push_back(std::move(call));
      }
    }
    waiting = std::move(still);
  }

  // Outside the lock: answers go through the transport's own locks, and a start may take this state again.
  void carry_out(Outcome outcome) {
    for (auto& [responder, failure] : outcome.answers) responder.reply(Reply::error(std::move(failure)));
    for (const Start& later : outcome.told) later(nullptr);
    for (auto& [later, entry] : outcome.starts) later(std::make_unique<Watch>(shared_from_this(), std::move(entry)));
  }

  // Runs `change` on the calls watched under the lock, then lets the waiting calls that may go.
  template <typename Change>
  void changing(Change change) {
    Outcome outcome;
    {
      const std::lock_guard lock(mutex);
      change();
      reconsider(outcome);
    }
    carry_out(std::move(outcome));
  }

  // Answers the calls silent for their patience; how long to wait before looking again, or nullopt when no call
  // is judged.
  std::optional<Clock::duration> answer_silent() {
    Outcome outcome;
    bool judging = false;
    bool cancellable = false;
    {
      const std::lock_guard lock(mutex);
      const Clock::time_point now = Clock::now();
      bool parked_now = false;
      for (const auto& entry : watched) {
        if (!entry->judged()) continue;
        const std::uint64_t signs = entry->signs.load(std::memory_order_relaxed);
        const bool cancelled_now = entry->cancel && cancelled(entry->cancel);
        if (signs != entry->signs_seen) {
          entry->signs_seen = signs;
          entry->quiet_since = now;
        } else if (now - entry->quiet_since >= (cancelled_now ? limits.cancelled_patience : limits.patience)) {
          entry->parked = true;
          parked_now = true;
          outcome.answers.emplace_back(entry->responder, cancelled_now ? Failure(FailureKind::cancelled)
                                                                        : not_responding(entry->place().shown));
          continue;
        }
        judging = true;
        cancellable = cancellable || entry->cancel;
      }
      if (parked_now) reconsider(outcome);
    }
    carry_out(std::move(outcome));
    if (!judging) return std::nullopt;
    Clock::duration pause = limits.patience / 4;
    if (cancellable) pause = std::min<Clock::duration>(pause, limits.cancelled_patience / 3);
    return std::max<Clock::duration>(pause, std::chrono::milliseconds(10));
  }

  bool judging() const {
    return std::ranges::any_of(watched, [](const auto& entry) { return entry->judged(); });
  }

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (!judging()) {
        changed.wait(lock);
        continue;
      }
      lock.unlock();
      const auto pause = answer_silent();
      lock.lock();
      // a cancel set meanwhile shortens the pause: any change wakes it
      if (pause && !stopping) changed.wait_for(lock, *pause);
    }
  }

  const Limits limits;
  std::mutex mutex;
  std::condition_variable changed;
  // the calls running, those parked among them
  std::vector<std::shared_ptr<Entry>> watched;
  std::vector<Waiting> waiting;
  bool stopping = false;
  std::thread thread;  // started with the first watch
};

SilentCalls::SilentCalls() : SilentCalls(Limits{}) {}

SilentCalls::SilentCalls(Limits limits) : state_(std::make_shared<State>(limits)) {}

SilentCalls::~SilentCalls() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  if (state_->thread.joinable()) state_->thread.join();
}

std::unique_ptr<SilentCalls::Watch> SilentCalls::admit(std::vector<Place> places, const Responder& responder,
                                                       Start later) {
  std::unique_lock lock(state_->mutex);
  const State::Decision decision = state_->judge(places);
  switch (decision.verdict) {
    case State::Verdict::refuse: {
      const std::string shown = places[decision.place].shown;
      lock.unlock();
      responder.reply(Reply::error(not_responding(shown)));
      later(nullptr);
      return nullptr;
    }
    case State::Verdict::wait:
      state_->waiting.push_back({std::move(places), responder, std::move(later)});
      return nullptr;
    case State::Verdict::start:
      break;
  }
  auto entry = state_->add(std::move(places), responder);
  return std::make_unique<Watch>(state_, std::move(entry));
}

SilentCalls::Watch::Watch(std::shared_ptr<State> state, std::shared_ptr<Entry> entry)
    : state_(std::move(state)), entry_(std::move(entry)) {}

SilentCalls::Watch::~Watch() {
  if (!state_) return;
  state_->changing([&] { std::erase(state_->watched, entry_); });
}

void SilentCalls::Watch::alive() {
  if (!state_) return;
  // only the first sign can let a waiting call go
  if (entry_->signs.fetch_add(1, std::memory_order_relaxed) == 0) state_->changing([] {});
}

void SilentCalls::Watch::looking_at(std::size_t index) {
  if (!state_) return;
  state_->changing([&] { entry_->at = std::min(index, entry_->places.size() - 1); });
}

void SilentCalls::Watch::settled() {
  if (!state_ || entry_->settling.exchange(true, std::memory_order_relaxed)) return;
  state_->changing([&] { entry_->settled = true; });
}

void SilentCalls::Watch::cancelled_by(CancelFlag flag) {
  if (!state_) return;
  {
    const std::lock_guard lock(state_->mutex);
    entry_->cancel = std::move(flag);
  }
  state_->changed.notify_all();
}

}  // namespace qv
