// Calls whose file system does not answer: the page hears notResponding once a call has shown no sign of life for
// the patience (a cancelled one sooner), its own answer is dropped when it comes, and while it is parked a further
// call on its place is told at once. A call that goes on showing signs of life (a big folder on a slow disk) or has
// settled is left to answer itself. Calls behind one that has not answered yet, on its place or past its file
// system's cap, wait without a thread; other places and file systems go on.
#include "lib/silent_calls.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/failure_text.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Watch = std::unique_ptr<SilentCalls::Watch>;

// Every answer and start awaited here is due within the longest patience below (2 s), so a slip that keeps one
// from coming fails within a minute, yet a busy machine has ten times that.
constexpr auto kWithin = 20s;

class RecordingOutbox : public CallOutbox {
 public:
  void send_reply(Reply reply) override {
    const std::lock_guard lock(mutex_);
    replies_.push_back(reply.ok() ? reply.body_text() : testing::failure_text(reply.failure()));
    arrived_.notify_all();
  }
  void send_channel_message(std::uint32_t, Json) override {}

  // The replies once there are `count`, or those that came in time.
  std::vector<std::string> replies(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, kWithin, [&] { return replies_.size() >= count; });
    return replies_;
  }
  std::vector<std::string> replies_now() {
    const std::lock_guard lock(mutex_);
    return replies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> replies_;
};

// One call as the dispatcher makes it: its answers, and its watch once it may start.
struct Call {
  std::shared_ptr<RecordingOutbox> outbox = std::make_shared<RecordingOutbox>();
  Responder responder{outbox};
  std::mutex mutex;
  std::condition_variable started;
  Watch watch;

  // Admits the call on `places`; whether it may start now.
  bool admit(SilentCalls& calls, std::vector<SilentCalls::Place> places) {
    Watch now = calls.admit(std::move(places), responder, [this](Watch later) {
      const std::lock_guard lock(mutex);
      watch = std::move(later);
      started.notify_all();
    });
    const std::lock_guard lock(mutex);
    if (now) watch = std::move(now);
    return watch != nullptr;
  }
  bool running() {
    const std::lock_guard lock(mutex);
    return watch != nullptr;
  }
  bool waits_to_start() {
    std::unique_lock lock(mutex);
    return started.wait_for(lock, kWithin, [this] { return watch != nullptr; });
  }
  // Its own answer, then the end of its work.
  void ends(const std::string& answer = "[]") {
    responder.reply(Reply::value(Json::parse(answer)));
    const std::lock_guard lock(mutex);
    watch.reset();
  }
};

SilentCalls::Limits with_patience(std::chrono::milliseconds patience) {
  SilentCalls::Limits limits;
  limits.patience = patience;
  return limits;
}

std::string silent(const std::string& place) { return R"({"kind":"notResponding","path":")" + place + R"("})"; }

// A call on `places` is told at once, without starting, that `place` does not answer.
void expect_told_at_once(SilentCalls& calls, std::vector<SilentCalls::Place> places, const std::string& place) {
  Call call;
  EXPECT_FALSE(call.admit(calls, std::move(places)));
  EXPECT_EQ(call.outbox->replies_now(), std::vector<std::string>{silent(place)});
}

TEST(SilentCalls, ASilentCallIsAnsweredAndItsPlaceToldAtOnceUntilItsThreadComesBack) {
  SilentCalls calls(with_patience(50ms));
  Call parked;
  ASSERT_TRUE(parked.admit(calls, {{"E:/", "e"}}));
  EXPECT_EQ(parked.outbox->replies(1), std::vector<std::string>{silent("E:/")});

  expect_told_at_once(calls, {{"E:/", "e"}}, "E:/");
  Call elsewhere;
  EXPECT_TRUE(elsewhere.admit(calls, {{"F:/", "f"}}));
  // a call on two places is told of the parked one
  expect_told_at_once(calls, {{"F:/a", "f"}, {"E:/", "e"}}, "E:/");

  // the parked call's own answer, when it comes, is dropped; its place is free again
  parked.ends();
  EXPECT_EQ(parked.outbox->replies(1), std::vector<std::string>{silent("E:/")});
  Call again;
  EXPECT_TRUE(again.admit(calls, {{"E:/", "e"}}));
}

TEST(SilentCalls, EachSignOfLifeStartsTheQuietTimeAgain) {
  SilentCalls calls(with_patience(600ms));
  Call slow;
  ASSERT_TRUE(slow.admit(calls, {{"E:/big", "e"}}));
  // seldomer than the calls are looked at, each within the patience of the one before
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(200ms);
    slow.watch->alive();
  }
  slow.ends();
  EXPECT_EQ(slow.outbox->replies(1), std::vector<std::string>{"[]"});
}

TEST(SilentCalls, TwoLiveCallsOnOnePlaceAnswerThemselves) {
  SilentCalls calls(with_patience(2s));
  Call listing;
  ASSERT_TRUE(listing.admit(calls, {{"E:/a", "e"}}));
  listing.watch->alive();
  // the first has answered: the second starts at once
  Call stat;
  ASSERT_TRUE(stat.admit(calls, {{"E:/a", "e"}}));
  // one that has not answered yet holds a third back only until its first sign of life
  Call read;
  EXPECT_FALSE(read.admit(calls, {{"E:/a", "e"}}));
  EXPECT_FALSE(read.running());
  stat.watch->alive();
  EXPECT_TRUE(read.waits_to_start());
  for (Call* call : {&listing, &stat, &read}) call->ends();
  for (Call* call : {&listing, &stat, &read}) EXPECT_EQ(call->outbox->replies(1), std::vector<std::string>{"[]"});
}

TEST(SilentCalls, CallsBehindOneThatNeverAnswersWaitWithoutAThreadAndAreToldWhenItIsParked) {
  SilentCalls calls(with_patience(300ms));
  Call first;
  ASSERT_TRUE(first.admit(calls, {{"E:/", "e"}}));
  std::vector<std::unique_ptr<Call>> behind;
  for (int i = 0; i < 9; ++i) {
    behind.push_back(std::make_unique<Call>());
    EXPECT_FALSE(behind.back()->admit(calls, {{"E:/", "e"}}));
  }
  for (const auto& call : behind) {
    EXPECT_EQ(call->outbox->replies(1), std::vector<std::string>{silent("E:/")});
    EXPECT_FALSE(call->running());
  }
  EXPECT_EQ(first.outbox->replies_now(), std::vector<std::string>{silent("E:/")});
  // a call that ends before its patience lets the one behind it start
  Call quick;
  ASSERT_TRUE(quick.admit(calls, {{"F:/", "f"}}));
  Call next;
  EXPECT_FALSE(next.admit(calls, {{"F:/", "f"}}));
  quick.ends();
  EXPECT_TRUE(next.waits_to_start());
}

TEST(SilentCalls, AFileSystemHoldsAtMostItsCapOfCallsThatDoNotAnswer) {
  SilentCalls::Limits limits = with_patience(200ms);
  limits.most_unanswered = 3;
  SilentCalls calls(limits);
  std::vector<std::unique_ptr<Call>> hung;
  for (const char* place : {"E:/a", "E:/b", "C:/media/e"}) {
    hung.push_back(std::make_unique<Call>());
    ASSERT_TRUE(hung.back()->admit(calls, {{place, "e"}}));
  }
  Call fourth;
  EXPECT_FALSE(fourth.admit(calls, {{"E:/d", "e"}}));
  EXPECT_TRUE(fourth.outbox->replies_now().empty());
  // a healthy file system is not held up
  Call healthy;
  ASSERT_TRUE(healthy.admit(calls, {{"F:/", "f"}}));
  healthy.ends();

  // once the three are parked, the one waiting and any later one on the file system are told at once
  for (const auto& call : hung) EXPECT_EQ(call->outbox->replies(1).size(), 1u);
  EXPECT_EQ(fourth.outbox->replies(1), std::vector<std::string>{silent("E:/d")});
  expect_told_at_once(calls, {{"E:/e", "e"}}, "E:/e");
  Call other;
  EXPECT_TRUE(other.admit(calls, {{"F:/x", "f"}}));
  // a parked thread that comes back frees its share
  hung.front()->ends();
  Call sixth;
  EXPECT_TRUE(sixth.admit(calls, {{"E:/f", "e"}}));
}

TEST(SilentCalls, ACancelledCallThatGivesNoSignIsAnsweredSoon) {
  SilentCalls::Limits limits = with_patience(30s);
  limits.cancelled_patience = 100ms;
  SilentCalls calls(limits);
  Call search;
  ASSERT_TRUE(search.admit(calls, {{"E:/", "e"}}));
  const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
  search.watch->cancelled_by(cancel);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(search.outbox->replies_now().empty());
  cancel->cancel();
  EXPECT_EQ(search.outbox->replies(1), std::vector<std::string>{R"({"kind":"cancelled"})"});
}

TEST(SilentCalls, ASettledCallIsLeftToEndAndHoldsNoPlace) {
  SilentCalls calls(with_patience(50ms));
  Call write;
  ASSERT_TRUE(write.admit(calls, {{"E:/a", "e"}, {"F:/b", "f"}}));
  write.watch->settled();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(write.outbox->replies_now().empty());
  Call listing;
  EXPECT_TRUE(listing.admit(calls, {{"E:/a", "e"}}));
  listing.ends();
  write.ends("null");
  EXPECT_EQ(write.outbox->replies(1), std::vector<std::string>{"null"});
}

TEST(SilentCalls, ACallOnSeveralPlacesIsParkedWhereItLooks) {
  SilentCalls calls(with_patience(50ms));
  Call copy;
  ASSERT_TRUE(copy.admit(calls, {{"E:/a", "e"}, {"F:/b", "f"}}));
  copy.watch->alive();
  copy.watch->looking_at(1);
  EXPECT_EQ(copy.outbox->replies(1), std::vector<std::string>{silent("F:/b")});
  Call source;
  EXPECT_TRUE(source.admit(calls, {{"E:/a", "e"}}));
}

}  // namespace
}  // namespace qv
