// Calls whose file system does not answer: the page hears notResponding once a call has shown no sign of life for
// the patience, its own answer is dropped when it comes, and while it is parked a further call on its place is
// told at once. A call that goes on showing signs of life (a big folder on a slow disk) is left to answer itself.
#include "lib/silent_calls.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/failure_text.h"
#include "support/patience.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

class RecordingOutbox : public CallOutbox {
 public:
  void send_reply(Reply reply) override {
    const std::lock_guard lock(mutex_);
    replies_.push_back(reply.ok() ? reply.body_text() : testing::failure_text(reply.failure()));
    arrived_.notify_all();
  }
  void send_channel_message(std::uint32_t, Json) override {}

  // The replies once there are `count`, or those that came within the patience.
  std::vector<std::string> replies(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, testing::kPatience, [&] { return replies_.size() >= count; });
    return replies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> replies_;
};

const Failure kSilent(FailureKind::not_responding, Json::object({{"path", "E:/"}}));
constexpr const char* kSilentText = R"({"kind":"notResponding","path":"E:/"})";

TEST(SilentCalls, ASilentCallIsAnsweredAndItsPlaceToldAtOnceUntilItsThreadComesBack) {
  SilentCalls calls(50ms);
  const auto outbox = std::make_shared<RecordingOutbox>();
  const Responder responder(outbox);
  auto parked = calls.watch("E:/", responder, kSilent);
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(outbox->replies(1), std::vector<std::string>{kSilentText});

  EXPECT_EQ(calls.watch("E:/", Responder(std::make_shared<RecordingOutbox>()), kSilent), nullptr);
  EXPECT_NE(calls.watch("F:/", Responder(std::make_shared<RecordingOutbox>()), kSilent), nullptr);

  // the parked call's own answer, when it comes, is dropped; its place is free again
  responder.reply(Reply::value(Json::array()));
  parked.reset();
  EXPECT_EQ(outbox->replies(1), std::vector<std::string>{kSilentText});
  EXPECT_NE(calls.watch("E:/", Responder(std::make_shared<RecordingOutbox>()), kSilent), nullptr);
}

TEST(SilentCalls, ACallThatShowsSignsOfLifeIsLeftToAnswerItself) {
  SilentCalls calls(1s);
  const auto outbox = std::make_shared<RecordingOutbox>();
  const Responder responder(outbox);
  {
    const auto watch = calls.watch("E:/big", responder, kSilent);
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
      watch->alive();
      std::this_thread::sleep_for(5ms);
    }
    responder.reply(Reply::value(Json::array()));
  }
  EXPECT_EQ(outbox->replies(1), std::vector<std::string>{"[]"});
}

}  // namespace
}  // namespace qv
