// Whether the page that made a call is still there to take its answer. The transport says when it is gone (the
// connection that brought the call closed, or the window's page was left); work that the call started is then
// stopped as the page's own cancel would stop it. A transport that can tell when the caller has taken its
// answers makes the watch paced: the core counts the bytes it answers, the transport the bytes the caller took,
// and a further call of that caller waits while more than a few pieces are left: a caller that does not read
// cannot make the program hold its answers without end. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "common/cancel_flag.h"

namespace qv {

class CallerWatch {
 public:
  explicit CallerWatch(bool paced = false) : paced_(paced) {}

  // Sets `flag` when the caller goes; at once when it is gone already.
  void stop_when_gone(const CancelFlag& flag);
  // The caller went away: every flag handed in so far is set, and every later one as it comes.
  void gone();

  // The core answered `bytes` of raw reply bytes, or the caller took `bytes` of them.
  void answered(std::size_t bytes);
  void answers_taken(std::size_t bytes);
  // When paced: waits while more than kMostUntakenAnswers bytes of answers are left, until the caller takes them
  // or goes.
  void wait_for_reader();

  static constexpr std::size_t kMostUntakenAnswers = 8u << 20;

 private:
  std::mutex mutex_;
  std::condition_variable taken_;
  bool gone_ = false;
  std::vector<CancelFlag> flags_;
  const bool paced_;
  std::size_t untaken_ = 0;
};

// The same for a call whose transport watches no caller (null).
void stop_when_caller_gone(const std::shared_ptr<CallerWatch>& caller, const CancelFlag& flag);

}  // namespace qv
