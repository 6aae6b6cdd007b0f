// A Linux folder packed as a backup and unpacked through the archive commands comes back whole: every name
// Linux allows (names that are not UTF-8 through the page's escape), every permission bit and every byte, at
// each kind of body; a FIFO is left out with a warning that names it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/name_escape.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

// The standard output of a shell command line.
std::string shell_output(const std::string& line) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(line.c_str(), "r"), ::pclose);
  std::string output;
  std::array<char, 4096> buffer{};
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), got);
  return output;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Every item below `root` with its mode, and the size of each file, in byte order.
std::string listing(const fs::path& root) {
  return shell_output("cd " + quoted(root) +
                      " && find . -mindepth 1 \\( -type d -printf '%p %m folder\\n' \\) -o -printf '%p %m %s\\n' | LC_ALL=C sort");
}

// What cmp says of the files of `from` that differ from (or are missing in) `to`.
std::string differences(const fs::path& from, const fs::path& to) {
  return shell_output("cd " + quoted(from) + " && find . -type f -exec cmp {} " + quoted(to) + "/{} \\; 2>&1");
}

// As the page names a location: components in their escaped form.
Json location(const fs::path& path) {
  Json args = testing::location_of(path);
  for (Json& component : args["path"]) component = escape_name(component.get<std::string>());
  return args;
}

class ArchiveRoundTrip : public testing::ArchiveCommandTest {
 protected:
  void SetUp() override {
    ArchiveCommandTest::SetUp();
    for (const char* name : {"aux.c", "con.h", "10:30 meeting.txt", "what?.txt", "star*.md", "quote\".txt",
                             "ends-with-dot.", "trailing space ", "1702000000.M1P2.host:2,S", "a\\b.txt", "ok.txt",
                             "caf\xE9/menu.txt", "r\xE9sum\xE9.txt", "private/inner.txt"}) {
      write_file(at("src") / name, std::string("content of ") + name);
    }
    write_file(at("src/script.sh"), "#!/bin/sh\necho hi\n");
    write_file(at("src/secret.txt"), "only mine");
    write_file(at("src/readonly.txt"), "do not change");
    fs::permissions(at("src/script.sh"), fs::perms(0755));
    fs::permissions(at("src/secret.txt"), fs::perms(0600));
    fs::permissions(at("src/readonly.txt"), fs::perms(0444));
    fs::permissions(at("src/private"), fs::perms(0700));
    fs::permissions(at("src"), fs::perms(0750));
    ASSERT_EQ(::mkfifo(at("src/pipe").c_str(), 0644), 0);
  }

  Reply pack(const fs::path& archive, const std::vector<fs::path>& sources, int level) {
    Json list = Json::array();
    for (const fs::path& source : sources) list.push_back(location(source));
    return call_at("dvx_create", archive, {{"sources", list}, {"level", level}, {"password", nullptr}});
  }
  Reply unpack(const fs::path& archive, const fs::path& destination) {
    Json args = location(archive);
    args.update({{"password", nullptr}, {"dd", "C"}, {"dp", location(destination)["path"]}, {"names", nullptr},
                 {"strip", ""}, {"overwrite", "rename"}});
    return harness.call("dvx_extract", args);
  }
};

TEST_F(ArchiveRoundTrip, EveryNameModeAndByteComesBackAtEachKindOfBody) {
  std::string expected = listing(at("src"));
  const std::size_t fifo = expected.find("./pipe ");
  ASSERT_NE(fifo, std::string::npos);
  expected.erase(fifo, expected.find('\n', fifo) + 1 - fifo);
  for (const int level : {0, 3, 5}) {
    SCOPED_TRACE(level);
    const fs::path archive = at("backup" + std::to_string(level) + ".dvx");
    const fs::path out = at("out" + std::to_string(level));
    ASSERT_EQ(outcome(pack(archive, {at("src")}, level)),
              R"({"warnings":[{"kind":"specialSkipped","name":")" + at("src/pipe").string() + R"("}]})");
    ASSERT_EQ(outcome(unpack(archive, out)), "null");
    EXPECT_EQ(shell_output("stat -c '%n %a' " + quoted(out / "src")), (out / "src").string() + " 750\n");
    EXPECT_EQ(listing(out / "src"), expected);
    EXPECT_EQ(differences(at("src"), out / "src"), "");
  }
}

TEST_F(ArchiveRoundTrip, SourcesWhoseOwnNamesAreNotUtf8KeepThem) {
  ASSERT_EQ(outcome(pack(at("latin1.dvx"), {at("src/caf\xE9"), at("src/r\xE9sum\xE9.txt")}, 3)), "null");
  ASSERT_EQ(outcome(unpack(at("latin1.dvx"), at("out"))), "null");
  const auto mode_and_type = [](const fs::path& path) { return shell_output("stat -c '%a %F %s' " + quoted(path)); };
  EXPECT_EQ(shell_output("cd " + quoted(at("out")) + " && LC_ALL=C ls"), "caf\xE9\nr\xE9sum\xE9.txt\n");
  EXPECT_EQ(mode_and_type(at("out/r\xE9sum\xE9.txt")), mode_and_type(at("src/r\xE9sum\xE9.txt")));
  EXPECT_EQ(read_file(at("out/r\xE9sum\xE9.txt")), read_file(at("src/r\xE9sum\xE9.txt")));
  EXPECT_EQ(listing(at("out/caf\xE9")), listing(at("src/caf\xE9")));
  EXPECT_EQ(differences(at("src/caf\xE9"), at("out/caf\xE9")), "");
}

}  // namespace
}  // namespace qv
