// One archive job's checkpoint: it reports, holds while paused, and stops with "Cancelled." once cancelled,
// also when the cancel comes while it holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "archive/progress_file_reader.h"
#include "dorvex/archive_error.h"
#include "dorvex/archive_progress.h"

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

// Work of the job on other threads is ended before the job holds; the checkpoints on the way do not hold, and
// once the guard is gone a pause holds at once again.
TEST(ArchiveProgress, APausedJobSettlesItsOtherWorkBeforeItHolds) {
  auto control = std::make_shared<JobControl>();
  ArchiveProgress progress(control);
  std::vector<std::string> steps;
  control->set_paused(true);
  {
    const ArchiveProgress::Settling settling = progress.settle_before_holding([&] {
      steps.emplace_back(control->holding() ? "settled while holding" : "settled");
      progress.checkpoint();
      steps.emplace_back("passed a checkpoint");
    });
    auto job = std::async(std::launch::async, [&] { progress.checkpoint(); });
    until_holding(*control);
    EXPECT_EQ(steps, (std::vector<std::string>{"settled", "passed a checkpoint"}));
    control->set_paused(false);
    job.get();
  }
  control->set_paused(true);
  auto job = std::async(std::launch::async, [&] { progress.checkpoint(); });
  until_holding(*control);
  EXPECT_EQ(steps.size(), 2u);
  control->cancel();
  EXPECT_THROW(job.get(), ArchiveError);
}

// Reading an archive file is a checkpoint too, so work that reads long without writing holds.
TEST(ArchiveProgress, APausedJobReadsNothingMoreOfItsArchiveUntilResumed) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  const UniqueFd write_end(ends[1]);
  ASSERT_EQ(::write(write_end.get(), "abc", 3), 3);
  auto control = std::make_shared<JobControl>();
  ArchiveProgress progress(control);
  ProgressFileReader reader(UniqueFd{ends[0]}, progress);
  control->set_paused(true);
  std::array<std::uint8_t, 8> got{};
  auto job = std::async(std::launch::async, [&] { return reader.read(got); });
  while (!control->holding() && job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(control->holding());
  EXPECT_EQ(progress.done.load(), 0u);
  control->set_paused(false);
  EXPECT_EQ(job.get(), 3u);
  EXPECT_EQ(progress.done.load(), 3u);
}

}  // namespace
}  // namespace dorvex
