// The keys of encrypted archives: derived once per archive and password while the page holds the archive open,
// wiped when it closes it, and a derivation that no call waits for any more ends at once, however much its
// archive's header asks of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/container.h"
#include "support/archive_builder.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

// The processes this test has started that have not ended (zombies count as ended).
std::size_t live_children() {
  std::size_t live = 0;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool child = false;
    bool zombie = false;
    while (std::getline(status, line)) {
      if (line.starts_with("State:")) zombie = line.find('Z') != std::string::npos;
      if (line.starts_with("PPid:")) child = line.substr(line.find_first_not_of(" \t", 5)) == parent;
    }
    if (child && !zombie) ++live;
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
  EXPECT_EQ(live_children(), 0u);
}

}  // namespace
}  // namespace qv
