/*
 * Checks that batched calls run on a bounded number of lanes and that each is answered once, first
 * by driving run_on_lanes directly and then by sending batches through a BridgeHarness whose
 * command table, kLaneCommands, pairs test jobs with the real fs_cancel. The jobs share the
 * globals g_release, g_holding and g_waiting_for_cancel with the tests. Each test that uses them
 * resets them before building its harness, and any test sending t_hold must first point g_release
 * at a live latch. The tests check that a held call stalls only its own lane, that an error stays
 * with its own call, that a cancel reaches both a running call and one still queued, and that a
 * call's messages come before its reply.
 */
#include "lib/batch_lanes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <thread>

#include "lib/control_commands.h"
#include "support/bridge_harness.h"
#include "support/failure_text.h"

namespace qv {
namespace {

using testing::BridgeHarness;

TEST(BatchLanes, EveryCallRunsOnceOnNoMoreThanItsLanes) {
  TaskRuntime runtime(64);
  constexpr std::size_t kCalls = 200;
  std::vector<std::atomic<int>> runs(kCalls);
  std::atomic<int> running{0};
  std::atomic<int> most_at_once{0};
  std::latch ended(kCalls);
  std::vector<std::function<void()>> calls;
  for (std::size_t i = 0; i < kCalls; ++i) {
    calls.push_back([&, i] {
      const int now = ++running;
      // Raises the peak to `now` with a compare-and-swap loop: on failure `seen` is reloaded, so
      // the loop stops once the stored peak is at least `now`. For example, with a peak of 2 and
      // now 3 the swap succeeds; if another call stores 3 first, seen becomes 3 and the loop ends.
      for (int seen = most_at_once; now > seen && !most_at_once.compare_exchange_weak(seen, now);) {
      }
      // Yielding keeps the call running longer, so calls overlap more and a breach of the lane
      // limit would more likely show in most_at_once.
      std::this_thread::yield();
      ++runs[i];
      --running;
      ended.count_down();
    });
  }
  run_on_lanes(runtime, std::move(calls), 3);
  // Every call counts the latch down when it ends, so runs is read only after all 200 calls have
  // finished.
  ended.wait();
  for (std::size_t i = 0; i < kCalls; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  // The bound is the lane count of 3 handed to run_on_lanes above.
  EXPECT_LE(most_at_once.load(), 3);
  run_on_lanes(runtime, {}, 3);  // nothing to run starts no lane
}

// Commands of the test's own, run through the real bridge and dispatcher.
std::latch* g_release = nullptr;
std::atomic<int> g_holding{0};
std::atomic<int> g_waiting_for_cancel{0};

// Counts itself in g_holding, so a test can tell that it has started, then blocks until the test
// releases g_release.
BlockingJob hold_job(const CoreContext&, const CommandArgs&) {
  return [] {
    ++g_holding;
    g_release->wait();
    return Reply::value("held");
  };
}

BlockingJob echo_job(const CoreContext&, const CommandArgs& args) {
  // The argument is read when the job is built, not when it runs; if n is absent, the reply is 0.
  const std::uint64_t n = args.optional_count("n").value_or(0);
  return [n] { return Reply::value(n); };
}

BlockingJob failing_job(const CoreContext&, const CommandArgs&) {
  return []() -> Reply { throw std::runtime_error("boom"); };
}

// Sends 0 to 19 on its progress channel before it replies; the many-threads test checks that order
// for every call.
BlockingJob chatty_job(const CoreContext&, const CommandArgs& args) {
  const ChannelSender progress = args.channel("progress");
  return [progress] {
    for (int i = 0; i < 20; ++i) progress.send(i);
    return Reply::value("done");
  };
}

// Waits until its operation is cancelled, as a long copy checks between its pieces.
BlockingJob until_cancelled_job(const CoreContext& core, const CommandArgs& args) {
  const std::uint32_t op = args.op("op");
  return [state = core.state, op] {
    // The flag is looked up when the job starts, not when it is built.
    const CancelFlag cancel = state->op_registry.get_cancel_flag(op);
    ++g_waiting_for_cancel;
    while (!cancelled(cancel)) std::this_thread::yield();
    return Reply::error(Failure(FailureKind::cancelled));
  };
}

constexpr CommandRow kLaneCommands[] = {
    {"t_hold", nullptr, hold_job},
    {"t_echo", nullptr, echo_job},
    {"t_fail", nullptr, failing_job},
    {"t_chatty", nullptr, chatty_job},
    {"t_until_cancelled", nullptr, until_cancelled_job},
    {"fs_cancel", fs_cancel, nullptr},
};

// Renders a success as "<ok: body>", so a failure-text comparison can never match a successful
// reply.
std::string error_of(const Reply& reply) {
  return reply.ok() ? "<ok: " + reply.body_text() + ">" : testing::failure_text(reply.failure());
}

TEST(BatchDispatch, EveryCallOfABatchIsAnsweredOnce) {
  BridgeHarness harness(512, kLaneCommands);
  std::vector<std::pair<std::string, std::string>> calls;
  for (int i = 0; i < 300; ++i) calls.emplace_back("t_echo", json_text(Json{{"n", i}}));
  const auto ids = harness.send_batch(calls);
  // Each echo returns its index in the batch, so the replies are matched to their calls.
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(harness.wait_reply(ids[i]).json(), i);
  harness.drain();
  std::map<std::uint64_t, int> replies;
  // Adding zero for a message still records its id, so the size check below also catches replies
  // or messages for ids that were never sent.
  for (const Outgoing& item : harness.received) replies[item.call_id] += item.reply ? 1 : 0;
  EXPECT_EQ(replies.size(), ids.size());
  for (const auto& [id, count] : replies) EXPECT_EQ(count, 1) << id;
}

TEST(BatchDispatch, ASlowCallHoldsOnlyItsOwnLane) {
  std::latch release(1);
  g_release = &release;
  g_holding = 0;
  BridgeHarness harness(512, kLaneCommands);
  std::vector<std::pair<std::string, std::string>> calls = {{"t_hold", "{}"}};
  for (int i = 0; i < 50; ++i) calls.emplace_back("t_echo", json_text(Json{{"n", i}}));
  const auto ids = harness.send_batch(calls);
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(harness.wait_reply(ids[i]).json(), i - 1);
  // While the quick calls answer, the held call must not have replied.
  for (const Outgoing& item : harness.received) EXPECT_FALSE(item.call_id == ids[0] && item.reply);
  // The held call may start only after the quick ones have all answered; it waits for the release either way.
  while (g_holding < 1) std::this_thread::yield();
  release.count_down();
  EXPECT_EQ(harness.wait_reply(ids[0]).json(), "held");
}

TEST(BatchDispatch, AnErrorStaysItsOwn) {
  BridgeHarness harness(512, kLaneCommands);
  // One call of each kind: success, throw, malformed JSON, unknown command, wrong argument type,
  // then a success that shows the failures did not disturb later calls.
  const auto ids = harness.send_batch({{"t_echo", R"({"n":1})"},
                                       {"t_fail", "{}"},
                                       {"t_echo", "{not json"},
                                       {"t_missing", "{}"},
                                       {"t_echo", R"({"n":"x"})"},
                                       {"t_echo", R"({"n":2})"}});
  EXPECT_EQ(harness.wait_reply(ids[0]).json(), 1);
  const std::string panic = error_of(harness.wait_reply(ids[1]));
  EXPECT_TRUE(panic.starts_with("task ") && panic.ends_with(" panicked with message \"boom\"")) << panic;
  EXPECT_EQ(error_of(harness.wait_reply(ids[2])), "invalid JSON arguments for command `t_echo`");
  EXPECT_EQ(error_of(harness.wait_reply(ids[3])), "Command t_missing not found");
  EXPECT_TRUE(error_of(harness.wait_reply(ids[4])).starts_with("invalid args `n` for command `t_echo`"));
  EXPECT_EQ(harness.wait_reply(ids[5]).json(), 2);
}

TEST(BatchDispatch, ACancelReachesARunningCallAndOneStillWaitingForALane) {
  std::latch release(1);
  g_release = &release;
  g_holding = 0;
  g_waiting_for_cancel = 0;
  BridgeHarness harness(512, kLaneCommands);
  const auto running = harness.send_batch({{"t_until_cancelled", R"({"op":5})"}});
  while (g_waiting_for_cancel < 1) std::this_thread::yield();
  EXPECT_TRUE(harness.call("fs_cancel", {{"op", 5}}).json().is_null());
  EXPECT_EQ(error_of(harness.wait_reply(running[0])), R"({"kind":"cancelled"})");

  // Every lane of this batch is held, so its last call has not started when the cancel comes.
  std::vector<std::pair<std::string, std::string>> calls(batch_lanes(), {"t_hold", "{}"});
  // The first batch_lanes() calls take every lane, so the op 6 call stays queued.
  calls.emplace_back("t_until_cancelled", R"({"op":6})");
  const auto ids = harness.send_batch(calls);
  while (g_holding < static_cast<int>(batch_lanes())) std::this_thread::yield();
  EXPECT_TRUE(harness.call("fs_cancel", {{"op", 6}}).json().is_null());
  // Still 1: the queued call never started, so only the cancel itself can answer it.
  EXPECT_EQ(g_waiting_for_cancel.load(), 1);
  release.count_down();
  EXPECT_EQ(error_of(harness.wait_reply(ids.back())), R"({"kind":"cancelled"})");
  for (std::size_t i = 0; i < batch_lanes(); ++i) EXPECT_EQ(harness.wait_reply(ids[i]).json(), "held");
}

TEST(BatchDispatch, RepliesFromManyThreadsAllArriveEachAfterItsMessagesWithOneWakePerDrain) {
  BridgeHarness harness(512, kLaneCommands);
  std::vector<std::vector<std::pair<std::string, std::string>>> batches(8);
  std::uint32_t channel = 0;
  for (auto& batch : batches) {
    for (int i = 0; i < 40; ++i) {
      // Every call gets its own channel, 1 to 320, so its messages can be told apart.
      batch.emplace_back("t_chatty", json_text(Json{{"progress", {{"__channel__", ++channel}}}}));
    }
  }
  std::vector<std::uint64_t> ids;
  for (const auto& batch : batches) {
    for (const std::uint64_t id : harness.send_batch(batch)) ids.push_back(id);
  }
  for (const std::uint64_t id : ids) EXPECT_EQ(harness.wait_reply(id).json(), "done");
  harness.drain();
  std::map<std::uint64_t, std::vector<int>> messages;
  std::map<std::uint64_t, int> replies;
  for (const Outgoing& item : harness.received) {
    if (item.reply) {
      ++replies[item.call_id];
      continue;
    }
    // Replies are counted as they appear in received order, so a message that came after its
    // call's reply sees a count of 1.
    EXPECT_EQ(replies[item.call_id], 0) << "a message after its call's reply";
    messages[item.call_id].push_back(Json::parse(item.message).get<int>());
  }
  const std::vector<int> in_order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  for (const std::uint64_t id : ids) {
    EXPECT_EQ(replies[id], 1) << id;
    EXPECT_EQ(messages[id], in_order) << id;
  }
  // The main thread is woken only when the queue was empty, so every wake but the last is followed by a drain
  // that finds something.
  EXPECT_LE(harness.wakes(), harness.fruitful_drains() + 1);
}

}  // namespace
}  // namespace qv
