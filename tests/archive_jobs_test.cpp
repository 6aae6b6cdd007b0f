// Archive calls that overlap: each call has its own progress, cancel and pause, registered by its operation id,
// so a listing or a read of another archive during a pack leaves the pack's figures and its cancel alone, a
// pack's cancel reaches no other call, and a paused pack holds until it is resumed. A call whose page went away
// stops as its cancel would stop it.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <latch>
#include <thread>

#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFileSystem;
using testing::location_of;
using testing::outcome;

// The pack's own operation id; the other archive's calls use 502 and 503 so that nothing they do
// can touch this one's registration.
constexpr std::uint32_t kPackOp = 501;
constexpr std::uint32_t kPackChannel = 61;
// Two files of 16 MiB each make the 33554432 bytes the final progress figure must show.
constexpr std::uint64_t kFileSize = 16u << 20;

class ArchiveJobs : public testing::ArchiveCommandTest {
 protected:
  void SetUp() override {
    ArchiveCommandTest::SetUp();
    // Zero bytes with every 4096th set to its block number (i >> 12, wrapping past 255).
    std::string content(kFileSize, '\0');
    for (std::size_t i = 0; i < kFileSize; i += 4096) content[i] = static_cast<char>(i >> 12);
    write_file(at("big/one.bin"), content);
    write_file(at("big/two.bin"), content);
    write_file(at("src/a.txt"), "alpha");
    // other.dvx is written at level 3 before any write hook is installed, so it never stops at the
    // hook.
    ASSERT_EQ(outcome(create(at("other.dvx"), {at("src")}, 3)), "null");
  }

  // Starts a stored pack of the two large files as operation kPackOp, reporting on kPackChannel. With `hold`,
  // the pack waits just before its first write to the archive until `release_pack`. `caller` stands for the page.
  std::uint64_t start_pack(bool hold, std::shared_ptr<CallerWatch> caller = nullptr) {
    if (hold) {
      harness.files.fail({});
      // The hook runs before the first write: it lets start_pack return, then blocks the pack
      // until release_pack. The latch and promise are single-use, so each test may hold and
      // release only once.
      harness.files.before(FaultyFileSystem::Call::write, 1, [this] {
        reached_.count_down();
        release_.get_future().wait();
      });
    }
    Json args = location_of(at("big.dvx"));
    args["sources"] = Json::array();
    args["sources"].push_back(location_of(at("big")));
    args["level"] = 0;
    args["password"] = nullptr;
    args["op"] = kPackOp;
    args["progress"] = {{kChannelKey, kPackChannel}};
    // Passing `caller` lets a test mark the page gone while the pack is parked.
    const std::uint64_t call = harness.send("dvx_create", json_text(args), "application/json", {}, std::move(caller));
    if (hold) reached_.wait();
    return call;
  }
  void release_pack() { release_.set_value(); }

  // The other archive, listed and read under operation ids of their own.
  void list_and_read_the_other_archive() {
    EXPECT_EQ(entry_names(call_at("dvx_index", at("other.dvx"), {{"password", nullptr}, {"op", 502}}).json()),
              (std::vector<std::string>{"src/", "src/a.txt"}));
    EXPECT_EQ(text_of(call_at("dvx_read", at("other.dvx"),
                              {{"password", nullptr}, {"name", "src/a.txt"}, {"limit", nullptr}, {"op", 503}})),
              "alpha");
  }

  std::vector<Json> pack_figures() {
    std::vector<Json> figures;
    for (const Outgoing& item : harness.received) {
      // Progress messages are the non-reply items on kPackChannel, kept in arrival order.
      if (!item.reply && item.channel == kPackChannel) figures.push_back(Json::parse(item.message));
    }
    return figures;
  }

 private:
  std::latch reached_{1};
  std::promise<void> release_;
};

TEST_F(ArchiveJobs, APacksFiguresAreItsOwnWhileOtherArchivesAreRead) {
  const std::uint64_t pack = start_pack(true);
  list_and_read_the_other_archive();
  release_pack();
  ASSERT_EQ(outcome(harness.wait_reply(pack)), "null");

  const std::vector<Json> figures = pack_figures();
  ASSERT_FALSE(figures.empty());
  // The last figure shows both files done and done equal to total (2 × 16 MiB) in phase 3.
  EXPECT_EQ(json_text(figures.back()),
            R"({"done":33554432,"total":33554432,"phase":3,"filesDone":2,"filesTotal":2})");
  std::uint64_t done = 0;
  for (const Json& each : figures) {
    // Figures after phase 1 must keep the full totals, and their done count must never go down.
    if (each["phase"] == 1) continue;  // still counting its sources
    EXPECT_EQ(each["total"], 2 * kFileSize) << each;
    EXPECT_EQ(each["filesTotal"], 2) << each;
    EXPECT_GE(each["done"].get<std::uint64_t>(), done) << each;
    done = each["done"];
  }
}

TEST_F(ArchiveJobs, APacksCancelStopsThePackAloneAndIsNotLostMeanwhile) {
  const std::uint64_t pack = start_pack(true);
  // The cancel arrives while the pack is parked; reading another archive before the release shows
  // that the cancel is neither consumed nor misdirected.
  ASSERT_EQ(outcome(harness.call("fs_cancel", {{"op", kPackOp}})), "null");
  list_and_read_the_other_archive();
  release_pack();
  EXPECT_EQ(outcome(harness.wait_reply(pack)), R"({"kind":"cancelled"})");
  // No big.dvx or partial file remains, and the op id is no longer registered.
  EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"big", "other.dvx", "src"}));
  EXPECT_FALSE(harness.state->op_registry.contains(kPackOp));
}

TEST_F(ArchiveJobs, APackWhosePageWentAwayStopsAndLeavesNothing) {
  const auto caller = std::make_shared<CallerWatch>();
  const std::uint64_t pack = start_pack(true, caller);
  caller->gone();
  release_pack();
  EXPECT_EQ(outcome(harness.wait_reply(pack)), R"({"kind":"cancelled"})");
  EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"big", "other.dvx", "src"}));
}

TEST_F(ArchiveJobs, EveryArchiveCallOfAPageThatWentAwayStops) {
  const auto gone = std::make_shared<CallerWatch>();
  // The page is gone before any call is sent, so each of the four calls must reply cancelled
  // without writing out or new.dvx.
  gone->gone();
  const Json other = location_of(at("other.dvx"));
  const struct {
    std::string name;
    Json args;
  } calls[] = {
      {"dvx_index", {{"password", nullptr}}},
      {"dvx_read", {{"password", nullptr}, {"name", "src/a.txt"}, {"limit", nullptr}}},
      {"dvx_extract", {{"password", nullptr}, {"dd", "C"}, {"dp", testing::components_of(at("out"))}, {"names", nullptr},
                       {"strip", ""}, {"overwrite", "rename"}}},
      {"dvx_create", {{"sources", Json::array({location_of(at("src"))})}, {"level", 1}, {"password", nullptr},
                      {"path", testing::components_of(at("new.dvx"))}}},
  };
  for (const auto& c : calls) {
    Json args = other;
    args.update(c.args);
    const std::uint64_t call = harness.send(c.name, json_text(args), "application/json", {}, gone);
    EXPECT_EQ(outcome(harness.wait_reply(call)), R"({"kind":"cancelled"})") << c.name;
  }
  EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"big", "other.dvx", "src"}));
}

TEST_F(ArchiveJobs, APausedPackMovesNoBytesUntilResumed) {
  const std::uint64_t pack = start_pack(true);
  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", kPackOp}, {"paused", true}})), "null");
  const CancelFlag control = harness.state->op_registry.get_cancel_flag(kPackOp);
  release_pack();
  while (!control->holding()) std::this_thread::yield();

  const unsigned writes = harness.files.calls(FaultyFileSystem::Call::write);
  const std::size_t figures = pack_figures().size();
  list_and_read_the_other_archive();
  harness.drain();
  EXPECT_TRUE(control->holding());
  EXPECT_EQ(harness.files.calls(FaultyFileSystem::Call::write), writes);
  EXPECT_EQ(pack_figures().size(), figures);
  // The paused pack must not have replied while held.
  for (const Outgoing& item : harness.received) EXPECT_FALSE(item.call_id == pack && item.reply);

  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", kPackOp}, {"paused", false}})), "null");
  ASSERT_EQ(outcome(harness.wait_reply(pack)), "null");
  EXPECT_GT(harness.files.calls(FaultyFileSystem::Call::write), writes);
  EXPECT_EQ(entry_names(index(at("big.dvx")).json()), (std::vector<std::string>{"big/", "big/one.bin", "big/two.bin"}));
}

TEST_F(ArchiveJobs, APauseOrCancelSentBeforeTheCallCounts) {
  // A cancel for an op id no call has used yet is kept: the later listing under 77 replies
  // cancelled, and its entry is then removed.
  ASSERT_EQ(outcome(harness.call("fs_cancel", {{"op", 77}})), "null");
  EXPECT_EQ(outcome(call_at("dvx_index", at("other.dvx"), {{"password", nullptr}, {"op", 77}})), R"({"kind":"cancelled"})");
  EXPECT_FALSE(harness.state->op_registry.contains(77));

  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", 78}, {"paused", true}})), "null");
  const CancelFlag control = harness.state->op_registry.get_cancel_flag(78);
  // Sent without waiting, because the read holds under the earlier pause of 78 until it is resumed
  // below.
  const std::uint64_t read = harness.send_json(
      "dvx_read", [&] {
        Json args = location_of(at("other.dvx"));
        args.update({{"password", nullptr}, {"name", "src/a.txt"}, {"limit", nullptr}, {"op", 78}});
        return args;
      }());
  while (!control->holding()) std::this_thread::yield();
  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", 78}, {"paused", false}})), "null");
  EXPECT_EQ(text_of(harness.wait_reply(read)), "alpha");
}

}  // namespace
}  // namespace qv
