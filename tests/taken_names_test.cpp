// Copies, writes and renames asked to keep a taken name (`replace` false): an entry that holds the target's
// name, also one that appears at the last moment, is never replaced; the reply names what is there. Races are
// made through the file-system seam, just before the step that puts the file in place, on every kind of file
// system: with a rename that never replaces, with hard links only, and with neither.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/file_command_test.h"
#include "support/write_header.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Call = testing::FaultyFileSystem::Call;
using Fault = testing::FaultyFileSystem::Fault;

constexpr std::uint64_t kPiecewiseFrom = 64ull << 20;

class TakenNames : public testing::FileCommandTest {
 protected:
  Reply copy(const std::string& from, const std::string& to, bool replace = false) {
    return call("fs_copy", {{"fd", "C"}, {"fp", below(from)}, {"td", "C"}, {"tp", below(to)}, {"op", 3},
                            {"progress", {{"__channel__", 1}}}, {"replace", replace}});
  }

  Reply write(const std::string& to, const std::string& data, bool append, bool last, bool replace = false) {
    Json header = {{"drive", "C"}, {"path", below(to)}, {"tag", "t1"}, {"append", append},
                   {"last", last},  {"mtime", 0},        {"replace", replace}};
    return harness.wait_reply(harness.send("fs_write", data, "application/octet-stream",
                                           {{"x-tbrx", testing::uri_component(json_text(header))}}));
  }

  // What the reply says holds the name: "<name> <size>" of its entry, else the reply as error_of gives it.
  static std::string taken(const Reply& reply) {
    if (!reply.ok() || !reply.json().is_object() || !reply.json().contains("exists")) return error_of(reply);
    const Json& entry = reply.json()["exists"];
    return entry["name"].get<std::string>() + " " + std::to_string(entry["size"].get<std::uint64_t>());
  }

  // Puts "their file" (10 bytes) at `name` the moment before the nth call of `call`.
  void intrude_before(Call call, unsigned nth, const std::string& name) {
    harness.files.before(call, nth, [path = dir.path() / name] { write_text(path, "their file"); });
  }
};

// How a file system puts a finished file in place without replacing: the seam's calls that fail as
// "unsupported" there, and the call just before which another program makes the name.
struct Kind {
  const char* name;
  std::vector<Fault> unsupported;
  Call last_step;
  unsigned nth;
};

const Kind kKinds[] = {
    {"rename that never replaces", {}, Call::rename_noreplace, 1},
    {"hard links only", {{Call::rename_noreplace, 1, EINVAL}}, Call::link, 1},
    // The first open is the part file's, the second claims the name.
    {"neither", {{Call::rename_noreplace, 1, EINVAL}, {Call::link, 1, EPERM}}, Call::open, 2},
};

TEST_F(TakenNames, AnEntryThatHoldsTheNameIsKeptAndNamed) {
  write_text(dir.path() / "source", "new bytes");
  write_text(dir.path() / "taken", "old");
  fs::create_symlink("nowhere", dir.path() / "dangling");
  fs::create_directory(dir.path() / "folder");
  const struct {
    const char* target;
    std::string answer;
  } cases[] = {
      {"taken", "taken 3"},
      {"dangling", "dangling 7"},  // a link that leads nowhere still holds its name
      {"folder", "folder 0"},
      {"free", "<ok: null>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taken(copy("source", c.target)), c.answer) << "copy to " << c.target;
  }
  for (const auto& c : cases) {
    if (std::string(c.target) == "free") continue;
    EXPECT_EQ(taken(write(c.target, "x", false, true)), c.answer) << "write to " << c.target;
  }
  EXPECT_EQ(read_text(dir.path() / "taken"), "old");
  EXPECT_EQ(fs::read_symlink(dir.path() / "dangling"), "nowhere");
  EXPECT_EQ(read_text(dir.path() / "free"), "new bytes");
  EXPECT_TRUE(part_files(dir.path()).empty());

  // Asked to replace, the same copy replaces.
  EXPECT_EQ(taken(copy("source", "taken", true)), "<ok: null>");
  EXPECT_EQ(read_text(dir.path() / "taken"), "new bytes");
}

// A copy to a free name makes the folders it needs; one that cannot start (a FIFO is never read) still names
// what holds its name, and leaves nothing behind.
TEST_F(TakenNames, FoldersAreMadeAndACopyThatCannotStartStillNamesTheTakenName) {
  write_text(dir.path() / "source", "new bytes");
  write_text(dir.path() / "taken", "old");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  EXPECT_EQ(taken(copy("source", "new/deeper/free")), "<ok: null>");
  EXPECT_EQ(read_text(dir.path() / "new" / "deeper" / "free"), "new bytes");
  EXPECT_EQ(taken(copy("fifo", "taken")), "taken 3");
  EXPECT_EQ(taken(copy("fifo", "free")), error_of(copy("fifo", "taken", true)));
  EXPECT_FALSE(fs::exists(dir.path() / "free"));
  EXPECT_EQ(read_text(dir.path() / "taken"), "old");
  EXPECT_TRUE(part_files(dir.path()).empty());

  // A large file is not copied before its taken name is found.
  fs::resize_file(dir.path() / "source", 8 << 20);
  harness.files.fail({});
  EXPECT_EQ(taken(copy("source", "taken")), "taken 3");
  EXPECT_EQ(harness.files.calls(Call::open), 0u);
}

TEST_F(TakenNames, ANameTakenWhileTheCopyRunsIsNeverReplaced) {
  for (const std::uint64_t size : {std::uint64_t{1000}, kPiecewiseFrom}) {
    std::ofstream(dir.path() / "source").close();
    fs::resize_file(dir.path() / "source", size);
    for (const Kind& kind : kKinds) {
      fs::remove(dir.path() / "target");
      harness.files.fail(kind.unsupported);
      intrude_before(kind.last_step, kind.nth, "target");
      EXPECT_EQ(taken(copy("source", "target")), "target 10") << kind.name << ", " << size;
      EXPECT_EQ(read_text(dir.path() / "target"), "their file") << kind.name;
      EXPECT_TRUE(part_files(dir.path()).empty()) << kind.name;

      // Without the intruder the same file system puts the copy in place, under its name only.
      fs::remove(dir.path() / "target");
      harness.files.fail(kind.unsupported);
      EXPECT_EQ(taken(copy("source", "target")), "<ok: null>") << kind.name;
      EXPECT_EQ(fs::file_size(dir.path() / "target"), size) << kind.name;
      EXPECT_EQ(fs::hard_link_count(dir.path() / "target"), 1u) << kind.name;
      EXPECT_TRUE(part_files(dir.path()).empty()) << kind.name;
    }
  }
}

TEST_F(TakenNames, AWriteFindsATakenNameAtItsFirstAndAtItsLastPiece) {
  for (const Kind& kind : kKinds) {
    fs::remove(dir.path() / "target");
    harness.files.fail({});
    ASSERT_EQ(taken(write("target", "one ", false, false)), "<ok: null>");
    ASSERT_EQ(taken(write("target", "two ", true, false)), "<ok: null>");
    harness.files.fail(kind.unsupported);  // counted from the last piece on
    intrude_before(kind.last_step, kind.nth, "target");
    EXPECT_EQ(taken(write("target", "three", true, true)), "target 10") << kind.name;
    EXPECT_EQ(read_text(dir.path() / "target"), "their file") << kind.name;
    EXPECT_TRUE(part_files(dir.path()).empty()) << kind.name;

    // A first piece onto the taken name writes nothing at all.
    harness.files.fail({});
    EXPECT_EQ(taken(write("target", "one ", false, false)), "target 10") << kind.name;
    EXPECT_TRUE(part_files(dir.path()).empty()) << kind.name;
  }
}

TEST_F(TakenNames, ARenameThatKeepsATakenNameAnswersFalse) {
  write_text(dir.path() / "a", "a");
  write_text(dir.path() / "b", "b");
  fs::create_directories(dir.path() / "tree" / "inside");
  fs::create_directory(dir.path() / "other");
  const auto rename = [&](const std::string& from, const std::string& to) {
    return error_of(call("fs_rename", {{"fd", "C"}, {"fp", below(from)}, {"td", "C"}, {"tp", below(to)}, {"replace", false}}));
  };
  EXPECT_EQ(rename("a", "b"), "<ok: false>");
  EXPECT_EQ(rename("tree", "other"), "<ok: false>");
  EXPECT_EQ(rename("a", "c"), "<ok: true>");
  EXPECT_EQ(rename("tree", "deeper/tree"), "<ok: true>");
  EXPECT_EQ(read_text(dir.path() / "b"), "b");
  EXPECT_EQ(read_text(dir.path() / "c"), "a");
  EXPECT_TRUE(fs::is_directory(dir.path() / "deeper" / "tree" / "inside"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "other"));
}

}  // namespace
}  // namespace qv
