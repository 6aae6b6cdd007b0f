// One archive job's checkpoint: it reports, holds while paused, and stops with "Cancelled." once cancelled,
// also when the cancel comes while it holds.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "archive/archive_progress.h"
#include "util/archive_error.h"

namespace dorvex {
namespace {

// Waits until the job's thread holds at its checkpoint.
void until_holding(const JobControl& control) {
  while (!control.holding()) std::this_thread::yield();
}

TEST(ArchiveProgress, CheckpointsAndPhasesReachTheListener) {
  ArchiveProgress progress;
  std::vector<int> phases;
  progress.on_report([&](const ArchiveProgress& cells) { phases.push_back(cells.phase); });
  progress.set_phase(1);
  progress.checkpoint();
  progress.set_phase(2);
  EXPECT_EQ(phases, (std::vector<int>{1, 1, 2}));
}

TEST(ArchiveProgress, ACancelStopsTheNextCheckpointAndStays) {
  ArchiveProgress progress;
  progress.control().cancel();
  for (int i = 0; i < 2; ++i) {
    try {
      progress.checkpoint();
      FAIL() << "not cancelled";
    } catch (const ArchiveError& error) {
      EXPECT_EQ(error.message(), "Cancelled.");
    }
  }
}

TEST(ArchiveProgress, APausedJobHoldsUntilResumed) {
  auto control = std::make_shared<JobControl>();
  ArchiveProgress progress(control);
  control->set_paused(true);
  std::atomic<int> passed{0};
  auto job = std::async(std::launch::async, [&] {
    progress.checkpoint();
    ++passed;
  });
  until_holding(*control);
  EXPECT_EQ(passed.load(), 0);
  control->set_paused(false);
  job.get();
  EXPECT_EQ(passed.load(), 1);
  EXPECT_FALSE(control->holding());
}

TEST(ArchiveProgress, ACancelWakesAPausedJob) {
  auto control = std::make_shared<JobControl>();
  ArchiveProgress progress(control);
  control->set_paused(true);
  auto job = std::async(std::launch::async, [&] { progress.checkpoint(); });
  until_holding(*control);
  control->cancel();
  EXPECT_THROW(job.get(), ArchiveError);
}

}  // namespace
}  // namespace dorvex
