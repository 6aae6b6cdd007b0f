/*
 * Drives the command dispatcher through BridgeHarness: each test sends named calls with JSON or
 * raw bodies, waits for each reply by its call id, and compares the body or the failure text with
 * an exact string. The Dispatch fixture lists the drives once in SetUp so that later location
 * commands find drive C. The runtime tests instead build a harness over kTestCommands and steer
 * their blocking jobs through the globals g_release, g_running and g_main_thread. Each test sets
 * these before it sends any call whose job reads them.
 */
#include "lib/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>

#include "support/bridge_harness.h"
#include "support/failure_text.h"

namespace qv {
namespace {

using testing::BridgeHarness;
using testing::mount_line;

// Folds a reply into one comparable string: a success becomes "<ok: body>", so an unexpected
// success still shows its body in the failure output, and a failure becomes its failure_text.
std::string error_of(const Reply& reply) {
  return reply.ok() ? "<ok: " + reply.body_text() + ">" : testing::failure_text(reply.failure());
}

// Every test gets a fresh harness whose mount table holds only the root ext4 mount, so the listing
// in SetUp yields a single drive C rooted at /.
class Dispatch : public ::testing::Test {
 protected:
  // The drives are listed first, as the page does when it starts: the main thread's commands never list them.
  void SetUp() override {
    // The table is set before fs_info because the listing reads it; with the root alone, every
    // absolute path later falls on C.
    harness.platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda1");
    harness.call("fs_info", Json::object());
  }
  BridgeHarness harness;
};

TEST_F(Dispatch, ArgumentAndNameErrors) {
  // Names match exactly: upper case, a trailing space and the empty name all miss, and the message
  // quotes the name unchanged, hence the two spaces in the third row. A null body fails like an
  // empty object. For u32, -1 and 4294967296 (2^32) are value errors, while 1.5 is a type error.
  // The last two rows pass parsing and fail in the command itself.
  const struct {
    std::string name;
    std::string body;
    std::string error;
  } cases[] = {
      {"fs_nothing", "{}", "Command fs_nothing not found"},
      {"FS_ABS", "{}", "Command FS_ABS not found"},
      {"fs_abs ", "{}", "Command fs_abs  not found"},
      {"", "{}", "Command  not found"},
      {"fs_cancel", "{}", "invalid args `op` for command `fs_cancel`: command fs_cancel missing required key op"},
      {"fs_cancel", "null", "invalid args `op` for command `fs_cancel`: command fs_cancel missing required key op"},
      {"fs_cancel", R"({"op":-1})",
       "invalid args `op` for command `fs_cancel`: invalid value: integer `-1`, expected u32"},
      {"fs_cancel", R"({"op":1.5})",
       "invalid args `op` for command `fs_cancel`: invalid type: floating point `1.5`, expected u32"},
      {"fs_cancel", R"({"op":4294967296})",
       "invalid args `op` for command `fs_cancel`: invalid value: integer `4294967296`, expected u32"},
      {"fs_abs", R"({"drive":"C","path":"a"})",
       "invalid args `path` for command `fs_abs`: invalid type: string \"a\", expected a sequence"},
      {"fs_abs", R"({"drive":3,"path":[]})",
       "invalid args `drive` for command `fs_abs`: invalid type: integer `3`, expected a string"},
      {"fs_abs", R"({"path":[]})",
       "invalid args `drive` for command `fs_abs`: command fs_abs missing required key drive"},
      {"fs_locate", R"({"paths":[1]})",
       "invalid args `paths` for command `fs_locate`: invalid type: integer `1`, expected a string"},
      {"fs_abs", R"({"drive":"C","path":[".."]})", R"({"kind":"invalidName","name":".."})"},
      {"fs_abs", R"({"drive":"??","path":[]})", R"({"kind":"noDrive","drive":"??"})"},
  };
  // Each case is sent and awaited on its own; streaming the name and body tells which row broke.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(harness.wait_reply(harness.send(c.name, c.body))), c.error) << c.name << " " << c.body;
  }
}

TEST_F(Dispatch, BytesPayloadToAJsonCommand) {
  // A bytes payload given to a command with keyed arguments fails on its first required key,
  // drive.
  const Reply direct = harness.wait_reply(harness.send("fs_abs", "raw", "application/octet-stream"));
  EXPECT_EQ(error_of(direct),
            "invalid args `drive` for command `fs_abs`: command fs_abs expected a value for key drive but the IPC call "
            "used a bytes payload");
  // A task command without arguments reads nothing, so a raw body is no error for it.
  EXPECT_TRUE(harness.wait_reply(harness.send("fs_info", "raw", "application/octet-stream")).ok());
}

TEST_F(Dispatch, ExtraMembersAreIgnored) {
  // Members outside the command's keys are dropped, and lower-case "c" resolves like "C": with
  // root /, {"a","b"} joins to "/a/b" and an empty path gives "/".
  EXPECT_EQ(harness.call("fs_abs", {{"drive", "c"}, {"path", {"a", "b"}}, {"junk", {1, 2}}}).json(), "/a/b");
  EXPECT_EQ(harness.call("fs_abs", {{"drive", "C"}, {"path", Json::array()}}).json(), "/");
}

TEST_F(Dispatch, CancelBeforeTheOperationAndOpDone) {
  // fs_cancel on an op id with no entry creates one already marked cancelled; fs_op_done then
  // removes it, and a second fs_op_done on the missing id still answers null.
  EXPECT_TRUE(harness.call("fs_cancel", {{"op", 42}}).json().is_null());
  EXPECT_TRUE(cancelled(harness.state->op_registry.get_cancel_flag(42)));
  EXPECT_TRUE(harness.call("fs_op_done", {{"op", 42}}).json().is_null());
  EXPECT_FALSE(harness.state->op_registry.contains(42));
  EXPECT_TRUE(harness.call("fs_op_done", {{"op", 42}}).json().is_null());
}

TEST_F(Dispatch, LocateAnswersNullForPathsOnNoDrive) {
  // Answers one entry per path, in order: an absolute path splits into components under C, a
  // relative one has no drive and gives null in its slot, and "/" gives an empty path.
  const Json reply = harness.call("fs_locate", {{"paths", {"/home/x", "rel", "/"}}}).json();
  EXPECT_EQ(json_text(reply), R"([{"drive":"C","path":["home","x"]},null,{"drive":"C","path":[]}])");
  EXPECT_EQ(json_text(harness.call("fs_locate", {{"paths", Json::array()}}).json()), "[]");
}

TEST_F(Dispatch, AWaitForTheMountsToChangeIsAnsweredAtTheChangeAlone) {
  using namespace std::chrono_literals;
  // With no seen value, or with seen null, the call answers at once with the current version.
  const Json version = harness.call("fs_mounts_changed", Json::object()).json();
  EXPECT_EQ(harness.call("fs_mounts_changed", {{"seen", nullptr}}).json(), version);
  // A seen equal to the current version holds the call until the table changes.
  const std::uint64_t waiting = harness.send_json("fs_mounts_changed", {{"seen", version}});
  const auto caller = std::make_shared<CallerWatch>();
  // This second waiter carries a CallerWatch; once the watch is marked gone, the change must not
  // answer it.
  const std::uint64_t left = harness.send("fs_mounts_changed", json_text(Json{{"seen", version}}), "application/json",
                                          {}, caller);
  // A wait with a timeout throws std::runtime_error when no reply comes, which proves the call is
  // still held.
  EXPECT_THROW(harness.wait_reply(waiting, 200ms), std::runtime_error);
  // the page that made the second call is gone before the change
  caller->gone();
  harness.platform.change_mounts(harness.platform.mountinfo_text + mount_line("/media/stick", "vfat", "/dev/sdb1"));
  const Json changed = harness.wait_reply(waiting).json();
  EXPECT_NE(changed, version);
  EXPECT_THROW(harness.wait_reply(left, 200ms), std::runtime_error);

  // a change after which the table reads as before (another card in the reader) is one too
  const std::uint64_t next = harness.send_json("fs_mounts_changed", {{"seen", changed}});
  // The text passed in equals the current table, and only the remounts count differs, yet the
  // waiter must still get a new version.
  ++harness.platform.remounts;
  harness.platform.change_mounts(harness.platform.mountinfo_text);
  EXPECT_NE(harness.wait_reply(next).json(), changed);
}

TEST(DispatchWithoutMountWatch, AWaitForTheMountsToChangeFailsWhereTheSystemCannotTellThem) {
  // Built without the fixture, so no drives are listed; with the table marked unwatchable, a wait
  // fails instead of hanging.
  BridgeHarness harness;
  harness.platform.mount_table_unwatchable = true;
  const Reply reply = harness.call("fs_mounts_changed", {{"seen", 1}});
  EXPECT_FALSE(reply.ok());
}

TEST_F(Dispatch, PauseAndResumeBeforeTheOperation) {
  // Pausing, like cancelling, works on an op id with no entry yet; unpausing clears the paused bit
  // and leaves the op uncancelled. A call without paused is an argument error.
  EXPECT_TRUE(harness.call("fs_pause", {{"op", 43}, {"paused", true}}).json().is_null());
  EXPECT_TRUE(harness.state->op_registry.get_cancel_flag(43)->paused());
  EXPECT_TRUE(harness.call("fs_pause", {{"op", 43}, {"paused", false}}).json().is_null());
  EXPECT_FALSE(harness.state->op_registry.get_cancel_flag(43)->paused());
  EXPECT_FALSE(cancelled(harness.state->op_registry.get_cancel_flag(43)));
  EXPECT_FALSE(harness.call("fs_pause", {{"op", 43}}).ok());
}

// Commands of the test's own, run through the real dispatcher and bridge.
std::latch* g_release = nullptr;
// Counts jobs that have entered their blocking wait; tests spin on it to learn how many pool
// threads are taken.
std::atomic<int> g_running{0};

// The returned closure runs on a pool thread, counts itself and blocks on the latch until the test
// counts it down, so g_release must point to a live latch first.
BlockingJob slow_job(const CoreContext&, const CommandArgs&) {
  return [] {
    ++g_running;
    g_release->wait();
    return Reply::value(true);
  };
}

// The same on the place `place` of a file system of that drive, which gives no sign of life while it waits.
BlockingJob job_at_place(const CoreContext&, const CommandArgs& args) {
  const std::string place = args.text("place");
  // Ties the job to place and to its first two characters, "E:" for "E:/"; the test with several
  // places expects only one job per place to run at a time.
  return {{{place, place.substr(0, 2)}}, [](SilentCalls::Watch&) {
            ++g_running;
            g_release->wait();
            return Reply::value(true);
          }};
}

BlockingJob chatty_job(const CoreContext&, const CommandArgs& args) {
  const ChannelSender progress = args.channel("progress");
  // Without count, no message is sent and "done" comes back at once; progress is captured by value
  // because the closure sends from a pool thread after chatty_job has returned.
  const auto count = args.optional_count("count").value_or(0);
  return [progress, count] {
    for (std::uint64_t i = 0; i < count; ++i) progress.send(i);
    return Reply::value("done");
  };
}

BlockingJob failing_job(const CoreContext&, const CommandArgs& args) {
  const bool with_text = args.flag("text");
  // Throws either a std::exception with text or a plain int, so both paths of the runtime's
  // exception handling run; the quotes test the escaping of the message.
  return [with_text]() -> Reply {
    if (with_text) throw std::runtime_error("boom \"quoted\"");
    throw 7;
  };
}

// A direct command: it answers without a pool thread.
Reply quick(const CoreContext&, const CommandArgs&) { return Reply::value("quick"); }

// Reads its arguments where they were parsed, and answers whether that was the thread it names.
std::thread::id g_main_thread;
BlockingJob where_parsed(const CoreContext&, const CommandArgs& args) {
  // on_main is taken in the command function, not in the closure, so it reports where the
  // arguments were parsed.
  const bool on_main = std::this_thread::get_id() == g_main_thread;
  const std::size_t size = args.text("padding").size();
  return [on_main, size] { return Reply::value({{"on_main", on_main}, {"size", size}}); };
}

// The same for a direct command, which answers where it runs.
Reply where_run(const CoreContext&, const CommandArgs& args) {
  // The tests expect true for a 100-byte body and false for a 64 KiB one.
  return Reply::value({{"on_main", std::this_thread::get_id() == g_main_thread}, {"size", args.text("padding").size()}});
}

// Answers where the raw body it was given lives, and its bytes as numbers.
Reply raw_body(const CoreContext&, const CommandArgs& args) {
  // The data address is returned so a test can tell whether the payload buffer reached the command
  // moved, not copied.
  const Bytes& body = std::get<Bytes>(args.call().body);
  return Reply::value({{"at", reinterpret_cast<std::uintptr_t>(body.data())}, {"bytes", body}});
}

// Each row has a name, a direct handler and a task handler, with exactly one of the two set. The
// names of length 1, 7 and 22 test lookup at any length.
constexpr CommandRow kTestCommands[] = {
    {"t_slow", nullptr, slow_job},
    {"t_at_place", nullptr, job_at_place},
    {"t_chatty", nullptr, chatty_job},
    {"t_fail", nullptr, failing_job},
    {"t_quick", quick, nullptr},
    {"q", quick, nullptr},
    {"t_quick_by_a_long_name", quick, nullptr},
    {"t_where", nullptr, where_parsed},
    {"t_where_direct", where_run, nullptr},
    {"t_raw_body", raw_body, nullptr},
};

// Two t_slow jobs fill the two-thread pool and the third queues, yet t_quick still answers.
TEST(DispatchRuntime, DirectCommandsAnswerWhileTheBlockingPoolIsFull) {
  std::latch release(1);
  g_release = &release;
  g_running = 0;
  BridgeHarness harness(2, kTestCommands);
  const auto first = harness.send("t_slow", "{}");
  const auto second = harness.send("t_slow", "{}");
  const auto third = harness.send("t_slow", "{}");
  while (g_running < 2) std::this_thread::yield();
  EXPECT_EQ(harness.call("t_quick", nullptr).json(), "quick");
  harness.drain();
  // drain gathers what was sent so far, and no item may carry the third id, since its job has not
  // started.
  for (const Outgoing& item : harness.received) EXPECT_NE(item.call_id, third);
  EXPECT_EQ(g_running.load(), 2);  // the third job waits for a free thread
  // Releasing the latch lets both running jobs finish; the third then takes a freed thread and
  // passes the already open latch.
  release.count_down();
  for (const auto id : {first, second, third}) EXPECT_TRUE(harness.wait_reply(id).json().get<bool>());
}

// With 512 threads the pool is no limit: of the five single calls and the batch of five on E:/,
// only one job runs, beside the one on F:/. The 200 ms sleep gives any job started too early time
// to raise the count past 2.
TEST(DispatchRuntime, CallsBehindOneThatHasNotAnsweredStartNoJobWhileTheyWait) {
  using namespace std::chrono_literals;
  std::latch release(1);
  g_release = &release;
  g_running = 0;
  BridgeHarness harness(512, kTestCommands);
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(harness.send_json("t_at_place", {{"place", "E:/"}}));
  // the calls of a batch wait on its few lanes
  const auto batch = harness.send_batch(std::vector<std::pair<std::string, std::string>>(
      5, {"t_at_place", R"({"place":"E:/"})"}));
  ids.insert(ids.end(), batch.begin(), batch.end());
  ids.push_back(harness.send_json("t_at_place", {{"place", "F:/"}}));
  while (g_running < 2) std::this_thread::yield();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(g_running.load(), 2);  // the first on E:/ and the one on F:/
  release.count_down();
  for (const auto id : ids) EXPECT_TRUE(harness.wait_reply(id).json().get<bool>());
}

TEST(DispatchRuntime, ANameOfAnyLengthInTheTableIsACommand) {
  BridgeHarness harness(2, kTestCommands);
  for (const char* name : {"q", "t_quick", "t_quick_by_a_long_name"}) {
    EXPECT_EQ(harness.call(name, nullptr).body_text(), "\"quick\"") << name;
  }
  // Lookup needs the whole name: the longest name without its last character is not found.
  EXPECT_EQ(error_of(harness.call("t_quick_by_a_long_nam", nullptr)),
            "Command t_quick_by_a_long_nam not found");
}

// The 1000 messages on channel 9 must arrive in send order and before the reply; the reply is
// awaited first, so received holds them all.
TEST(DispatchRuntime, ChannelMessagesArriveInOrderBeforeTheReply) {
  BridgeHarness harness(512, kTestCommands);
  const auto id = harness.send_json("t_chatty", {{"progress", {{"__channel__", 9}}}, {"count", 1000}});
  harness.wait_reply(id);
  std::vector<Json> messages;
  bool reply_seen = false;
  for (const Outgoing& item : harness.received) {
    if (item.reply) {
      reply_seen = true;
    } else {
      EXPECT_FALSE(reply_seen) << "a channel message after the reply";
      EXPECT_EQ(item.channel, 9u);
      messages.push_back(Json::parse(item.message));
    }
  }
  ASSERT_EQ(messages.size(), 1000u);
  for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i], i);
}

// A 1 MiB argument is parsed off the main thread while t_quick answers. Bad JSON is reported by
// command name alone.
TEST(DispatchRuntime, ATaskCommandsArgumentsAreParsedOffTheMainThread) {
  g_main_thread = std::this_thread::get_id();
  BridgeHarness harness(4, kTestCommands);
  const std::string padding(1u << 20, 'p');
  const auto large = harness.send_json("t_where", {{"padding", padding}});
  EXPECT_EQ(harness.call("t_quick", nullptr).json(), "quick");
  EXPECT_EQ(harness.wait_reply(large).json(), (Json{{"on_main", false}, {"size", padding.size()}}));
  EXPECT_EQ(error_of(harness.wait_reply(harness.send("t_where", "{not json"))),
            "invalid JSON arguments for command `t_where`");
}

// A direct command parses and runs a 100-byte body on the main thread but a 64 KiB one elsewhere.
// The second batch body, "[" plus 65536 more brackets, never closes and must still be answered.
TEST(DispatchRuntime, ADirectCommandsLargeArgumentsAreParsedOffTheMainThread) {
  g_main_thread = std::this_thread::get_id();
  BridgeHarness harness(4, kTestCommands);
  const std::string small(100, 's');
  const std::string large(64u << 10, 'p');
  EXPECT_EQ(harness.call("t_where_direct", {{"padding", small}}).json(), (Json{{"on_main", true}, {"size", 100}}));
  const auto id = harness.send_json("t_where_direct", {{"padding", large}});
  EXPECT_EQ(harness.wait_reply(id).json(), (Json{{"on_main", false}, {"size", large.size()}}));
  // In a batch too, and a body that is not JSON is still answered.
  const auto batch = harness.send_batch({{"t_where_direct", json_text(Json{{"padding", large}})},
                                         {"t_where_direct", "[" + std::string(64u << 10, '[')}});
  EXPECT_EQ(harness.wait_reply(batch[0]).json()["on_main"], false);
  EXPECT_EQ(error_of(harness.wait_reply(batch[1])), "invalid JSON arguments for command `t_where_direct`");
}

// A job's exception becomes a failure that starts "task " and ends " panicked", with the message
// quoted and escaped when there is one. A string where a channel is due fails as an argument
// error.
TEST(DispatchRuntime, AFailedJobIsReportedAsAPanic) {
  BridgeHarness harness(4, kTestCommands);
  const std::string with_text = error_of(harness.call("t_fail", {{"text", true}}));
  EXPECT_TRUE(with_text.starts_with("task ")) << with_text;
  EXPECT_TRUE(with_text.ends_with(" panicked with message \"boom \\\"quoted\\\"\"")) << with_text;
  const std::string without_text = error_of(harness.call("t_fail", {{"text", false}}));
  EXPECT_TRUE(without_text.ends_with(" panicked")) << without_text;
  EXPECT_EQ(error_of(harness.call("t_chatty", {{"progress", "x"}})),
            "invalid args `progress` for command `t_chatty`: invalid type: string \"x\", expected a channel");
}

TEST(Bridge, ARawPayloadIsTakenOverAndTextIsCopiedByteExact) {
  BridgeHarness harness(2, kTestCommands);
  IncomingCall call;
  call.call_id = 7;
  call.name = "t_raw_body";
  call.key = harness.bridge().key().text();
  call.content_type = "application/octet-stream";
  const Bytes bytes = {0, 1, 0x7f, 0x80, 0xff, 0};
  Bytes payload = bytes;
  // The address is taken before the move; the vector is moved into the call, and the reply must
  // report that same address.
  const auto at = reinterpret_cast<std::uintptr_t>(payload.data());
  call.body = std::move(payload);
  ASSERT_TRUE(harness.bridge().receive(std::move(call)));
  EXPECT_EQ(harness.wait_reply(7).json(), (Json{{"at", at}, {"bytes", bytes}}));
  // A transport that holds the payload as text: the same bytes arrive.
  const Json text = harness.wait_reply(harness.send("t_raw_body", std::string("\0\1\x7f\x80\xff\0", 6), "text/plain")).json();
  EXPECT_EQ(text["bytes"], Json(bytes));
}

// A key that differs, or one that is a character short, makes receive return false and yields no
// outgoing item at all, not even an error reply.
TEST(Bridge, WrongKeyIsDroppedAndBadJsonAnswered) {
  BridgeHarness harness;
  IncomingCall call;
  call.call_id = 99;
  call.name = "fs_abs";
  call.key = std::string(32, '0');
  call.content_type = "application/json";
  call.body = R"({"drive":"C","path":[]})";
  EXPECT_FALSE(harness.bridge().receive(call));
  call.key = harness.bridge().key().text().substr(0, 31);
  EXPECT_FALSE(harness.bridge().receive(call));
  harness.drain();
  EXPECT_TRUE(harness.received.empty());
  EXPECT_EQ(error_of(harness.wait_reply(harness.send("fs_abs", "{not json"))),
            "invalid JSON arguments for command `fs_abs`");
}

}  // namespace
}  // namespace qv
