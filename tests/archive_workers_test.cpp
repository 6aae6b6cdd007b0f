// A level-4 pack as dvx_create runs it: zstd 15 with long-distance matching on a worker thread per processor.
// The workers' jobs cannot be stopped half-way, yet the pack answers a cancel at once, and once a pause holds
// the pack, nothing of it runs.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::outcome;

constexpr std::uint32_t kPackOp = 601;
constexpr std::uint32_t kPackChannel = 71;

// Text of invented words, which zstd 15 compresses at about 1 MB/s a worker: the pack's 48 MiB keep the
// workers busy for many seconds on any machine, well beyond the moments at which the tests steer it.
std::string invented_words(std::size_t size) {
  static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "tu", "ra", "vo", "si",
                                           "pe", "du", "gan", "ter", "lis", "mor", "fen", "quo"};
  std::string text;
  text.reserve(size + 16);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  while (text.size() < size) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const unsigned syllables = 1 + static_cast<unsigned>(state >> 62);
    for (unsigned i = 0; i < syllables; ++i) text += kSyllables[(state >> (20 + 4 * i)) & 15];
    text += (state >> 56 & 15) == 0 ? ".\n" : " ";
  }
  text.resize(size);
  return text;
}

double process_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class PackWorkers : public testing::ArchiveCommandTest {
 protected:
  void SetUp() override {
    ArchiveCommandTest::SetUp();
    write_file(at("src/words.txt"), invented_words(48u << 20));
  }

  // Starts a level-4 pack and returns once it has compressed for a while: its first figures of phase 2, and
  // then a third of a second, in which the workers have all taken jobs.
  std::uint64_t start_pack() {
    Json args = testing::location_of(at("words.dvx"));
    args["sources"] = Json::array({testing::location_of(at("src"))});
    args["level"] = 4;
    args["password"] = nullptr;
    args["op"] = kPackOp;
    args["progress"] = {{kChannelKey, kPackChannel}};
    const std::uint64_t call = harness.send_json("dvx_create", args);
    const auto deadline = Clock::now() + testing::kPatience;
    for (;;) {
      harness.drain();
      const std::vector<Json> figures = harness.channel_messages(kPackChannel);
      if (std::any_of(figures.begin(), figures.end(), [](const Json& each) { return each["phase"] == 2; })) break;
      if (Clock::now() > deadline) throw std::runtime_error("the pack never began to compress");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return call;
  }
};

// The bound is the answer a user waits for after Esc. The pack stops at its next checkpoint, a few milliseconds
// away, and leaves its workers' jobs to end on their own: well inside the bound on a loaded machine. Before,
// the answer waited for the jobs, seconds on any machine.
TEST_F(PackWorkers, ACancelIsAnsweredAtOnceAndLeavesNothing) {
  const std::uint64_t pack = start_pack();
  const auto cancelled_at = Clock::now();
  ASSERT_EQ(outcome(harness.call("fs_cancel", {{"op", kPackOp}})), "null");
  const Reply reply = harness.wait_reply(pack);
  const double answer = std::chrono::duration<double>(Clock::now() - cancelled_at).count();
  EXPECT_EQ(outcome(reply), R"({"kind":"cancelled"})");
  EXPECT_LT(answer, 0.5);
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"src"});
}

// Holding, the pack has let its workers end their jobs: the whole process takes next to no processor time
// (the few microseconds of its idle threads), where the workers took a processor each before.
TEST_F(PackWorkers, APausedPackTakesNoProcessorTime) {
  const std::uint64_t pack = start_pack();
  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", kPackOp}, {"paused", true}})), "null");
  const CancelFlag control = harness.state->op_registry.get_cancel_flag(kPackOp);
  const auto deadline = Clock::now() + testing::kPatience;
  while (!control->holding() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(control->holding());

  const double before = process_cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(process_cpu_seconds() - before, 0.05);
  EXPECT_TRUE(control->holding());

  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", kPackOp}, {"paused", false}})), "null");
  ASSERT_EQ(outcome(harness.call("fs_cancel", {{"op", kPackOp}})), "null");
  EXPECT_EQ(outcome(harness.wait_reply(pack)), R"({"kind":"cancelled"})");
}

}  // namespace
}  // namespace qv
