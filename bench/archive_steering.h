// Steering an archive job from another thread, for the archive benchmarks: how soon a cancel is answered.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "dorvex/archive_error.h"
#include "dorvex/archive_options.h"

namespace qv::bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the job (a pack or an extraction with these options) with a cancel at `at_seconds`: how soon it ended
// with "Cancelled.", or -1 when it ended first.
inline double cancel_answer(dorvex::ArchiveOptions options, const std::function<void(dorvex::ArchiveOptions&)>& job,
                            double at_seconds) {
  std::atomic<bool> ended{false};
  std::chrono::steady_clock::time_point cancelled_at{};
  std::thread steer([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(at_seconds));
    if (ended) return;
    cancelled_at = std::chrono::steady_clock::now();
    options.progress->control().cancel();
  });
  double answer = -1;
  try {
    job(options);
  } catch (const dorvex::ArchiveError& error) {
    if (error.kind() != dorvex::ArchiveErrorKind::cancelled) throw;
    answer = seconds_since(cancelled_at);
  }
  ended = true;
  steer.join();
  return answer;
}

}  // namespace qv::bench
