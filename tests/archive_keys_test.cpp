// The keys of encrypted archives: derived once per archive and password while the page holds the archive open,
// wiped when it closes it, and a derivation that no call waits for any more ends at once, however much its
// archive's header asks of it. The key of a new archive is derived as its pack's own work: a cancel ends it, a
// pause holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "archive/container.h"
#include "support/archive_builder.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::outcome;

// The state letter of a process (R running, S sleeping, T stopped, Z ended but not reaped), '?' when it is gone.
char state_of(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("State:")) return line[line.find_first_not_of(" \t", 6)];
  }
  return '?';
}

// The processes this test has started that have not ended (zombies count as ended).
std::vector<std::string> live_children() {
  std::vector<std::string> live;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (!line.starts_with("PPid:")) continue;
      const std::string pid = entry.path().filename();
      if (line.substr(line.find_first_not_of(" \t", 5)) == parent && state_of(pid) != 'Z') live.push_back(pid);
    }
  }
  return live;
}

class ArchiveKeys : public testing::ArchiveCommandTest {
 protected:
  dorvex::SharedKeys& keys() { return *harness.state->archive_keys; }

  // An encrypted archive whose header asks for 256 MiB over 64 passes: minutes of work for each key.
  void write_costly_archive(const fs::path& path) {
    dorvex::ArchiveHeader header;
    header.flags = dorvex::kFlagEncrypted;
    const dorvex::EncryptionHeader encryption{262144, 64, 4, {}, {}};
    const auto header_bytes = header.bytes();
    const auto encryption_bytes = encryption.bytes();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header_bytes.data()), header_bytes.size());
    out.write(reinterpret_cast<const char*>(encryption_bytes.data()), encryption_bytes.size());
    out << std::string(64, '\0');
  }

  // Starts an encrypted pack of a small file and returns once its key derivation runs, in the one process the
  // test has started: the pack's id and that process.
  std::pair<std::uint64_t, std::string> start_encrypted_pack() {
    write_file(at("src/a.txt"), "alpha");
    Json args = testing::location_of(at("new.dvx"));
    args["sources"] = Json::array({testing::location_of(at("src/a.txt"))});
    args["level"] = 1;
    args["password"] = "correct horse";
    args["op"] = kPackOp;
    const std::uint64_t call = harness.send_json("dvx_create", args);
    const auto ended = [&] {
      harness.drain();
      return std::any_of(harness.received.begin(), harness.received.end(),
                         [&](const Outgoing& item) { return item.call_id == call && item.reply; });
    };
    for (;;) {
      const std::vector<std::string> children = live_children();
      if (!children.empty()) return {call, children.front()};
      if (ended()) throw std::runtime_error("the pack derived its key in no process of its own");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static constexpr std::uint32_t kPackOp = 602;

  std::uint64_t send_index(const fs::path& archive, const std::string& password,
                           std::shared_ptr<CallerWatch> caller) {
    Json args = testing::location_of(archive);
    args["password"] = password;
    return harness.send("dvx_index", json_text(args), "application/json", {}, std::move(caller));
  }
};

TEST_F(ArchiveKeys, AnOpenArchivesKeyIsDerivedOnceAndWipedWhenItCloses) {
  dorvex::testing::build_archive(at("x.dvx"), {{"a.txt", "alpha"}}, {.password = "right password"});
  const Json password = "right password";
  ASSERT_EQ(entry_names(index(at("x.dvx"), password).json()), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(text_of(read(at("x.dvx"), "a.txt", nullptr, password)), "alpha");
  EXPECT_EQ(text_of(read(at("x.dvx"), "a.txt", nullptr, password)), "alpha");
  EXPECT_EQ(outcome(extract(at("x.dvx"), at("out"), nullptr, "", "rename", password)), "null");
  EXPECT_EQ(keys().derivations_started(), 1u);

  // Another password is another key, and a wrong one is not kept in place of the right one.
  EXPECT_NE(outcome(read(at("x.dvx"), "a.txt", nullptr, "wrong password")).find("wrongPassword"), std::string::npos);
  EXPECT_EQ(keys().derivations_started(), 2u);
  EXPECT_EQ(text_of(read(at("x.dvx"), "a.txt", nullptr, password)), "alpha");
  EXPECT_EQ(keys().derivations_started(), 2u);

  ASSERT_EQ(outcome(call_at("dvx_close", at("x.dvx"))), "null");
  EXPECT_EQ(text_of(read(at("x.dvx"), "a.txt", nullptr, password)), "alpha");
  EXPECT_EQ(text_of(read(at("x.dvx"), "a.txt", nullptr, password)), "alpha");
  EXPECT_EQ(keys().derivations_started(), 4u);
}

TEST_F(ArchiveKeys, AListingThatFailsKeepsNoKey) {
  dorvex::testing::build_archive(at("x.dvx"), {{"a.txt", "alpha"}}, {.password = "right password"});
  EXPECT_NE(outcome(index(at("x.dvx"), "wrong password")).find("wrongPassword"), std::string::npos);
  EXPECT_NE(outcome(index(at("x.dvx"), "wrong password")).find("wrongPassword"), std::string::npos);
  EXPECT_EQ(keys().derivations_started(), 2u);
}

TEST_F(ArchiveKeys, CallsForOneArchiveAndPasswordShareOneDerivationThatEndsWhenTheyAllGo) {
  write_costly_archive(at("costly.dvx"));
  std::vector<std::shared_ptr<CallerWatch>> callers;
  std::vector<std::uint64_t> calls;
  for (int i = 0; i < 3; ++i) {
    callers.push_back(std::make_shared<CallerWatch>());
    calls.push_back(send_index(at("costly.dvx"), "wrong password", callers.back()));
  }
  while (keys().readers_waiting() < 3) std::this_thread::yield();
  EXPECT_EQ(keys().derivations_started(), 1u);
  EXPECT_EQ(keys().derivations_running(), 1u);

  // The first two go: the third still waits, and the derivation goes on for it.
  for (int i = 0; i < 2; ++i) {
    callers[i]->gone();
    EXPECT_EQ(outcome(harness.wait_reply(calls[i])), R"({"kind":"cancelled"})");
  }
  EXPECT_EQ(keys().derivations_running(), 1u);
  callers[2]->gone();
  EXPECT_EQ(outcome(harness.wait_reply(calls[2])), R"({"kind":"cancelled"})");
  while (keys().derivations_running() > 0) std::this_thread::yield();
  EXPECT_EQ(keys().derivations_ended_unfinished(), 1u);
  EXPECT_EQ(live_children(), std::vector<std::string>{});
}

// The bound is the answer a user waits for after Esc, and the answer comes long before a whole derivation (64 MiB
// over three passes) could have ended. Nothing is left: no archive, no part file, no process.
TEST_F(ArchiveKeys, ACancelEndsTheKeyDerivationOfAPackAtOnce) {
  const auto seconds_since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  const auto [pack, derivation] = start_encrypted_pack();
  const auto cancelled_at = Clock::now();
  ASSERT_EQ(outcome(harness.call("fs_cancel", {{"op", kPackOp}})), "null");
  const Reply reply = harness.wait_reply(pack);
  const double answer = seconds_since(cancelled_at);
  EXPECT_EQ(outcome(reply), R"({"kind":"cancelled"})");
  EXPECT_LT(answer, 0.5);
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"src"});
  EXPECT_EQ(live_children(), std::vector<std::string>{});

  const auto whole_from = Clock::now();
  ASSERT_EQ(outcome(create(at("whole.dvx"), {at("src/a.txt")}, 1, "correct horse")), "null");
  EXPECT_LT(answer, seconds_since(whole_from) / 2);
}

// Held, the derivation takes no processor time; resumed, it goes on where it was, and the archive opens with
// its password.
TEST_F(ArchiveKeys, APauseHoldsTheKeyDerivationOfAPackWhereItIs) {
  const auto [pack, derivation] = start_encrypted_pack();
  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", kPackOp}, {"paused", true}})), "null");
  const CancelFlag control = harness.state->op_registry.get_cancel_flag(kPackOp);
  const auto deadline = Clock::now() + testing::kPatience;
  while (!control->holding() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(control->holding());
  EXPECT_EQ(state_of(derivation), 'T');
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(state_of(derivation), 'T');

  ASSERT_EQ(outcome(harness.call("fs_pause", {{"op", kPackOp}, {"paused", false}})), "null");
  EXPECT_EQ(outcome(harness.wait_reply(pack)), "null");
  EXPECT_EQ(text_of(read(at("new.dvx"), "a.txt", nullptr, "correct horse")), "alpha");
  EXPECT_EQ(live_children(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv
