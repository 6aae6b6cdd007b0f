// Listing, reading one entry and extracting through the bridge, plain and encrypted, with damaged archives,
// the figures a call reports and its cancel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/time.h>

#include <filesystem>
#include <thread>

#include "dorvex/archive_error.h"
#include "dorvex/read_archive.h"
#include "lib/desktop_console.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

class ArchiveReading : public testing::ArchiveCommandTest {
 protected:
  void SetUp() override {
    ArchiveCommandTest::SetUp();
    write_file(at("src/a.txt"), "alpha");
    write_file(at("src/sub/b.txt"), big_text());
    fs::create_directories(at("src/empty"));
    const timeval times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    ::utimes(at("src/a.txt").c_str(), times);
  }

  // The last figures the call sent on `channel`.
  Json last_figures(std::uint32_t channel) const {
    Json last;
    for (const Outgoing& item : harness.received) {
      if (!item.reply && item.channel == channel) last = Json::parse(item.message);
    }
    return last;
  }

  // More than one 256 KiB piece.
  static std::string big_text() {
    std::string text;
    for (int i = 0; text.size() < 300'000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }
};

TEST_F(ArchiveReading, IndexListsEveryRecordInArchiveOrder) {
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("src")}, 3)), "null");
  const Reply listed = index(at("x.dvx"));
  ASSERT_TRUE(listed.ok()) << outcome(listed);
  const Json& entries = listed.json()["entries"];
  EXPECT_EQ(entry_names(listed.json()),
            (std::vector<std::string>{"src/", "src/a.txt", "src/empty/", "src/sub/", "src/sub/b.txt"}));
  EXPECT_EQ(json_text(entries[1]), R"({"name":"src/a.txt","isDir":false,"size":5,"mtime":1700000000000.0})");
  EXPECT_EQ(entries[0]["size"], 0);
  EXPECT_EQ(entries[4]["size"], big_text().size());
  EXPECT_EQ(listed.json()["encrypted"], false);
  EXPECT_EQ(listed.json()["method"], "zstd");

  // A listing's last figures count every byte of the archive file.
  constexpr std::uint32_t kChannel = 31;
  ASSERT_TRUE(index(at("x.dvx"), nullptr, {{"progress", {{kChannelKey, kChannel}}}}).ok());
  const Json last = last_figures(kChannel);
  const auto size = fs::file_size(at("x.dvx"));
  EXPECT_EQ(json_text(last), R"({"done":)" + std::to_string(size) + R"(,"total":)" + std::to_string(size) +
                                 R"(,"phase":0,"filesDone":0,"filesTotal":0})");
}

TEST_F(ArchiveReading, ReadOneEntryWholeOrCut) {
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("src")}, 5)), "null");
  EXPECT_EQ(text_of(read(at("x.dvx"), "src/a.txt")), "alpha");
  EXPECT_EQ(text_of(read(at("x.dvx"), "src/sub/b.txt")), big_text());
  EXPECT_EQ(text_of(read(at("x.dvx"), "src/sub/b.txt", 7)), "line 0\n");
  const Reply empty = read(at("x.dvx"), "src/a.txt", 0);
  ASSERT_TRUE(empty.ok() && empty.is_bytes());
  EXPECT_TRUE(empty.data().empty());
  for (const std::string name : {"src/sub", "src/a.txt/", "SRC/a.txt", "a.txt", ""}) {
    EXPECT_EQ(outcome(read(at("x.dvx"), name)), R"({"kind":"nothingMatched"})") << name;
  }
}

TEST_F(ArchiveReading, ExtractAllOrASelectionWithEachOverwriteMode) {
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("src")}, 3)), "null");
  // Without names the strip prefix is ignored.
  ASSERT_EQ(outcome(extract(at("x.dvx"), at("all"), nullptr, "src/")), "null");
  EXPECT_EQ(read_file(at("all/src/a.txt")), "alpha");
  EXPECT_EQ(read_file(at("all/src/sub/b.txt")), big_text());
  EXPECT_TRUE(fs::is_directory(at("all/src/empty")));

  const Json chosen = {"src/a.txt", "src/sub/b.txt", "src/a.txt"};
  ASSERT_EQ(outcome(extract(at("x.dvx"), at("some"), chosen, "SRC/")), "null");
  EXPECT_EQ(read_file(at("some/a.txt")), "alpha");
  EXPECT_EQ(read_file(at("some/sub/b.txt")), big_text());
  EXPECT_FALSE(fs::exists(at("some/empty")));

  const Json one = {"src/a.txt"};
  write_file(at("some/a.txt"), "mine");
  const Reply skipped = extract(at("x.dvx"), at("some"), one, "src/", "skip");
  ASSERT_TRUE(skipped.ok()) << outcome(skipped);
  EXPECT_EQ(json_text(skipped.json()), R"({"warnings":[{"kind":"existsSkipped","name":"src/a.txt"}]})");
  EXPECT_EQ(read_file(at("some/a.txt")), "mine");

  ASSERT_EQ(outcome(extract(at("x.dvx"), at("some"), one, "src/", "rename")), "null");
  ASSERT_EQ(outcome(extract(at("x.dvx"), at("some"), one, "src/", "anything else")), "null");
  EXPECT_EQ(read_file(at("some/a.txt")), "mine");
  EXPECT_EQ(read_file(at("some/a (1).txt")), "alpha");
  EXPECT_EQ(read_file(at("some/a (2).txt")), "alpha");

  ASSERT_EQ(outcome(extract(at("x.dvx"), at("some"), one, "src/", "overwrite")), "null");
  EXPECT_EQ(read_file(at("some/a.txt")), "alpha");

  EXPECT_EQ(outcome(extract(at("x.dvx"), at("none"), Json::array(), "")), "null");
  EXPECT_EQ(outcome(extract(at("none.dvx"), at("none"), nullptr)), R"({"kind":"notFound"})");
}

TEST_F(ArchiveReading, AnExtractionsLastFiguresCountTheFilesItWrote) {
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("src")}, 3)), "null");
  ASSERT_EQ(outcome(extract(at("x.dvx"), at("out"), nullptr, "", "rename", nullptr, {{"progress", {{kChannelKey, 41}}}})),
            "null");
  EXPECT_EQ(last_figures(41)["filesDone"], 2);

  // Folders and skipped files are not counted.
  const Reply skipped = extract(at("x.dvx"), at("out"), nullptr, "", "skip", nullptr, {{"progress", {{kChannelKey, 42}}}});
  ASSERT_TRUE(skipped.ok()) << outcome(skipped);
  EXPECT_EQ(last_figures(42)["filesDone"], 0);
  write_file(at("out/src/a.txt"), "mine");
  fs::remove(at("out/src/sub/b.txt"));
  ASSERT_TRUE(extract(at("x.dvx"), at("out"), nullptr, "", "skip", nullptr, {{"progress", {{kChannelKey, 43}}}}).ok());
  EXPECT_EQ(last_figures(43)["filesDone"], 1);
  EXPECT_EQ(read_file(at("out/src/a.txt")), "mine");
}

TEST_F(ArchiveReading, DamageIsFoundEvenBeyondTheCut) {
  write_file(at("plain.txt"), std::string(1000, 'p'));
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("plain.txt")}, 0)), "null");
  std::string bytes = read_file(at("x.dvx"));
  const std::size_t last_content_byte = bytes.size() - 1 - 9 - 4;  // before the end record and the CRC
  ASSERT_EQ(bytes[last_content_byte], 'p');
  bytes[last_content_byte] = 'q';
  write_file(at("x.dvx"), bytes);
  const std::string at_plain = R"({"kind":"entryDamaged","entry":"plain.txt"})";
  EXPECT_EQ(outcome(read(at("x.dvx"), "plain.txt", 2)), at_plain);
  EXPECT_EQ(outcome(index(at("x.dvx"))), at_plain);
  EXPECT_EQ(outcome(extract(at("x.dvx"), at("out"), nullptr)),
            R"({"kind":"unpackStopped","entry":"plain.txt","count":1,"names":["plain.txt"]})");
  EXPECT_FALSE(fs::exists(at("out/plain.txt")));

  write_file(at("cut.dvx"), bytes.substr(0, 100));
  EXPECT_EQ(outcome(index(at("cut.dvx"))), at_plain);
}

TEST_F(ArchiveReading, EncryptedFromTheHeaderAlone) {
  const std::string signature = "\x89" "DVX\r\n\x1a\n";
  write_file(at("empty.dvx"), "");
  write_file(at("future.dvx"), signature + std::string("\x09\x01\x07\x05", 4));
  write_file(at("plain.dvx"), signature + std::string("\x03\x00\x00\x00", 4));
  write_file(at("text.dvx"), "just some text, no archive");
  const auto answer = [&](const char* name) { return outcome(call_at("dvx_encrypted", at(name))); };
  EXPECT_EQ(answer("empty.dvx"), R"({"kind":"notAnArchive"})");
  EXPECT_EQ(answer("future.dvx"), "true");
  EXPECT_EQ(answer("plain.dvx"), "false");
  EXPECT_EQ(answer("text.dvx"), R"({"kind":"notAnArchive"})");
  EXPECT_EQ(answer("missing.dvx"), R"({"kind":"notFound"})");
  ASSERT_EQ(::mkfifo(at("fifo.dvx").c_str(), 0600), 0);
  EXPECT_EQ(answer("fifo.dvx"), R"({"kind":"notAnArchive"})");
}

// The variable a console archiver would take a password from, set for as long as it lives.
class PasswordVariable {
 public:
  explicit PasswordVariable(const char* value) { ::setenv("DORVEX_PASSWORD", value, 1); }
  ~PasswordVariable() { ::unsetenv("DORVEX_PASSWORD"); }
  PasswordVariable(const PasswordVariable&) = delete;
  PasswordVariable& operator=(const PasswordVariable&) = delete;
};

// The page asks for the password at either password failure; nothing waits on a console, and the core takes
// no password from its environment.
TEST_F(ArchiveReading, PasswordProblemsAskThePage) {
  const std::string password = "correct horse";
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("src/a.txt")}, 5, password)), "null");
  EXPECT_EQ(outcome(call_at("dvx_encrypted", at("x.dvx"))), "true");

  const std::string required = R"({"kind":"passwordNeeded"})";
  const std::string wrong = R"({"kind":"wrongPassword"})";
  EXPECT_EQ(outcome(index(at("x.dvx"))), required);
  {
    const PasswordVariable variable(password.c_str());
    EXPECT_EQ(outcome(index(at("x.dvx"))), required);
    EXPECT_EQ(outcome(read(at("x.dvx"), "a.txt")), required);
    EXPECT_EQ(outcome(extract(at("x.dvx"), at("out"), nullptr)), required);
  }
  EXPECT_EQ(outcome(index(at("x.dvx"), "")), required);
  EXPECT_EQ(outcome(read(at("x.dvx"), "a.txt", nullptr, "wrong horse")), wrong);
  EXPECT_EQ(outcome(extract(at("x.dvx"), at("out"), nullptr, "", "rename", "wrong horse")), wrong);

  const Reply listed = index(at("x.dvx"), password);
  ASSERT_TRUE(listed.ok()) << outcome(listed);
  EXPECT_EQ(listed.json()["encrypted"], true);
  EXPECT_EQ(text_of(read(at("x.dvx"), "a.txt", nullptr, password)), "alpha");
}

// A header may ask for minutes of key derivation: the job's figures say while the key is made, then the bytes read.
TEST_F(ArchiveReading, AnEncryptedListingSaysWhileItMakesTheKey) {
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("src/a.txt")}, 0, "correct horse")), "null");
  ASSERT_TRUE(index(at("x.dvx"), "correct horse", {{"progress", {{kChannelKey, 51}}}}).ok());
  std::vector<int> phases;
  for (const Outgoing& item : harness.received) {
    if (item.reply || item.channel != 51) continue;
    const int phase = Json::parse(item.message)["phase"];
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  }
  EXPECT_EQ(phases, (std::vector<int>{0, 4, 0}));
  EXPECT_EQ(last_figures(51)["done"], last_figures(51)["total"]);
}

// Once the first encrypted chunk opened, the password is right: a later chunk that fails its check is damage,
// after the files before it were written, and the page is not asked for the password again.
TEST_F(ArchiveReading, AnEncryptedArchiveDamagedAfterItsFirstChunkIsDamagedNotAWrongPassword) {
  constexpr std::size_t kHeader = 59;
  constexpr std::size_t kChunk = 4 + 65536 + 16;
  const std::string password = "correct horse";
  for (int i = 10; i < 40; ++i) {
    std::string noise(20000, '\0');
    for (std::size_t j = 0; j < noise.size(); ++j) noise[j] = static_cast<char>((i * 7919 + j * 104729) >> 3);
    write_file(at("many/f" + std::to_string(i) + ".bin"), noise);
  }
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("many")}, 0, password)), "null");
  const std::string whole = read_file(at("x.dvx"));
  ASSERT_GT(whole.size(), kHeader + 4 * kChunk);
  // the entry whose data the failing chunk holds; nothing after it can be read to count what was not unpacked
  const std::string damaged = R"({"kind":"entryDamaged","entry":"many/f16.bin"})";
  const std::string stopped =
      R"({"kind":"unpackStoppedUnread","entry":"many/f16.bin","count":1,"names":["many/f16.bin"]})";

  // cut where a chunk ends: the chunk before the cut is opened as the last one and fails
  write_file(at("cut.dvx"), whole.substr(0, kHeader + 3 * kChunk));
  EXPECT_EQ(outcome(index(at("cut.dvx"), password)), damaged);
  EXPECT_EQ(outcome(extract(at("cut.dvx"), at("out"), nullptr, "", "rename", password)), stopped);
  const auto written = std::distance(fs::directory_iterator(at("out/many")), fs::directory_iterator());
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 30);

  std::string changed = whole;
  changed[kHeader + 2 * kChunk + 100] ^= 1;
  write_file(at("changed.dvx"), changed);
  EXPECT_EQ(outcome(extract(at("changed.dvx"), at("out2"), nullptr, "", "rename", password)), stopped);
  // the first chunk itself: a wrong password cannot be told from damage there
  write_file(at("first.dvx"), whole.substr(0, kHeader + kChunk));
  EXPECT_EQ(outcome(index(at("first.dvx"), password)), R"({"kind":"wrongPassword"})");
}

// Nothing follows the end record of an archive the writer made: bytes there are damage, such as what is left
// of an encrypted archive whose flag was cleared (its key-derivation costs then read as an empty archive).
TEST_F(ArchiveReading, BytesAfterTheEndAreDamage) {
  ASSERT_EQ(outcome(create(at("locked.dvx"), {at("src/a.txt")}, 0, "correct horse")), "null");
  std::string flag_cleared = read_file(at("locked.dvx"));
  flag_cleared[9] = 0;
  write_file(at("flag.dvx"), flag_cleared);
  // no entry holds what follows the end
  const std::string after_end = R"({"kind":"archiveDamaged"})";
  EXPECT_EQ(outcome(index(at("flag.dvx"))), after_end);
  EXPECT_EQ(outcome(extract(at("flag.dvx"), at("out"), nullptr)), after_end);

  for (const int level : {0, 3, 5}) {
    const fs::path archive = at("plain" + std::to_string(level) + ".dvx");
    ASSERT_EQ(outcome(create(archive, {at("src")}, level)), "null");
    ASSERT_TRUE(index(archive).ok()) << level;
    write_file(archive, read_file(archive) + std::string(1, '\0'));
    EXPECT_EQ(outcome(index(archive)), after_end) << level;
  }
}

TEST_F(ArchiveReading, ACancelStopsOneLargeEntryWithinItsData) {
  constexpr std::size_t kSize = 32u << 20;
  std::string content(kSize, '\0');
  for (std::size_t i = 0; i < kSize; i += 4096) content[i] = static_cast<char>(i >> 12);
  write_file(at("big/large.bin"), content);
  ASSERT_EQ(outcome(create(at("x.dvx"), {at("big/large.bin")}, 0)), "null");
  constexpr std::uint32_t kOp = 9;
  const auto cancel_at_first_write = [&] {
    harness.files.fail({});
    harness.files.before(testing::FaultyFileSystem::Call::write, 1,
                         [&] { harness.state->op_registry.get_cancel_flag(kOp)->cancel(); });
  };
  const Json with_op = {{"op", kOp}};

  // Extracted under a new name: the partial file goes.
  cancel_at_first_write();
  EXPECT_EQ(outcome(extract(at("x.dvx"), at("new"), nullptr, "", "rename", nullptr, with_op)), R"({"kind":"cancelled"})");
  EXPECT_TRUE(fs::is_empty(at("new")));

  // Over an existing file: it keeps its bytes, and no part file stays.
  write_file(at("old/large.bin"), "old bytes");
  cancel_at_first_write();
  EXPECT_EQ(outcome(extract(at("x.dvx"), at("old"), nullptr, "", "overwrite", nullptr, with_op)), R"({"kind":"cancelled"})");
  EXPECT_EQ(read_file(at("old/large.bin")), "old bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(at("old")), fs::directory_iterator()), 1);

  // Read into memory: the cancel comes once a megabyte of the entry was read.
  harness.files.fail({});
  dorvex::ArchiveOptions options = dorvex::reader_options(at("x.dvx").string(), std::nullopt);
  std::uint64_t done_at_cancel = 0;
  options.progress->on_report([&](const dorvex::ArchiveProgress& cells) {
    if (done_at_cancel == 0 && cells.done >= (1u << 20)) {
      done_at_cancel = cells.done;
      cells.control().cancel();
    }
  });
  try {
    dorvex::read_entry(options, "large.bin", kSize, kSize, desktop_console());
    ADD_FAILURE() << "not cancelled";
  } catch (const dorvex::ArchiveError& error) {
    EXPECT_EQ(error.message(), "Cancelled.");
  }
  EXPECT_GT(done_at_cancel, 0u);
  EXPECT_LT(options.progress->done.load(), kSize / 2);
}

}  // namespace
}  // namespace qv
