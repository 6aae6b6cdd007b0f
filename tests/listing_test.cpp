/*
 * Builds a fixed folder of files, links and folders with known sizes, times and modes, then checks
 * that fs_list and fs_stat describe it. fs_list answers in columns: parallel arrays of names,
 * sizes, mtimes and modes, plus index lists for dirs, hidden and links. entries_of turns those
 * columns back into one sorted entry text per name, for comparison with kExpectedEntries. Other
 * tests cover a folder of 10,000 entries, empty folders and error kinds, a read that fails partway
 * through a folder, and a link that points to itself.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/name_escape.h"
#include "support/file_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// UTIME_OMIT leaves the access time alone, and AT_SYMLINK_NOFOLLOW sets a link's own time rather
// than its target's.
void set_mtime(const fs::path& path, time_t seconds, long nanos) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class Listing : public testing::FileCommandTest {
 protected:
  void SetUp() override {
    const fs::path& d = dir.path();
    write_text(d / "file.txt", "hello");
    set_mtime(d / "file.txt", 1'700'000'000, 123'456'789);
    write_text(d / ".dot", "");
    // 999,999,900 ns gives 1700000000999 ms, not 1700000001000, so the listing must truncate to
    // whole milliseconds rather than round.
    set_mtime(d / ".dot", 1'700'000'000, 999'999'900);
    write_text(d / "old", "x");
    // One day before the epoch; kExpectedEntries shows "old" with mtime 0, the same as "epoch".
    set_mtime(d / "old", -86'400, 0);
    write_text(d / "epoch", "");
    set_mtime(d / "epoch", 0, 0);
    // The 0xFF byte makes the name invalid UTF-8; the listing sends it in the escaped form
    // kExpectedEntries shows.
    write_text(d / "bad\xffname", "abc");
    set_mtime(d / "bad\xffname", 1'600'000'000, 0);
    {
      std::ofstream(d / "big").close();
      // A sparse file of 5,000,000,000 bytes, above 2^32 (4,294,967,296), so a size held in 32
      // bits would show up wrong.
      ASSERT_EQ(::truncate((d / "big").c_str(), 5'000'000'000), 0);
      set_mtime(d / "big", 1'600'000'000, 0);
    }
    fs::create_directory(d / "empty");
    fs::create_directory_symlink(d / "empty", d / "link-to-folder");
    // A link's own size is its target text: "nowhere" is 7 bytes, and its mode is 511 (0777).
    fs::create_symlink("nowhere", d / "dangling");
    set_mtime(d / "dangling", 1'500'000'000, 500'000'000);
    set_mtime(d / "link-to-folder", 1'300'000'000, 0);  // ignored: the target's time is shown
    set_mtime(d / "empty", 1'400'000'000, 0);
    // modes as a zip entry made on Unix keeps them, whatever the umask
    for (const char* name : {"file.txt", ".dot", "old", "epoch", "bad\xffname", "big", "empty"}) {
      // 0644 is mode 420; then 0755 gives 493 and 0600 gives 384 in the expected entries.
      ASSERT_EQ(::chmod((d / name).c_str(), 0644), 0) << name;
    }
    ASSERT_EQ(::chmod((d / "file.txt").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((d / "old").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((d / "empty").c_str(), 0755), 0);
  }
};

// Listed in the order std::sort leaves the entry texts in, because entries_of sorts before
// comparing.
const std::vector<std::pair<std::string, std::string>> kExpectedEntries = {
    {".dot", R"({"name":".dot","isDir":false,"size":0,"mtime":1700000000999.0,"hidden":true,"link":false,"mode":420})"},
    {"bad\xffname", "{\"name\":\"bad\xF4\x8F\xBF\xBFname\",\"isDir\":false,\"size\":3,\"mtime\":1600000000000.0,\"hidden\":false,\"link\":false,\"mode\":420}"},
    {"big", R"({"name":"big","isDir":false,"size":5000000000,"mtime":1600000000000.0,"hidden":false,"link":false,"mode":420})"},
    {"dangling", R"({"name":"dangling","isDir":false,"size":7,"mtime":1500000000500.0,"hidden":false,"link":true,"mode":511})"},
    {"empty", R"({"name":"empty","isDir":true,"size":0,"mtime":1400000000000.0,"hidden":false,"link":false,"mode":493})"},
    {"epoch", R"({"name":"epoch","isDir":false,"size":0,"mtime":0.0,"hidden":false,"link":false,"mode":420})"},
    {"file.txt", R"({"name":"file.txt","isDir":false,"size":5,"mtime":1700000000123.0,"hidden":false,"link":false,"mode":493})"},
    {"link-to-folder", R"({"name":"link-to-folder","isDir":true,"size":0,"mtime":1400000000000.0,"hidden":false,"link":true,"mode":493})"},
    {"old", R"({"name":"old","isDir":false,"size":1,"mtime":0.0,"hidden":false,"link":false,"mode":384})"},
};

// The listing's columns turned back into one FsEntry text per entry, as the page reads them.
std::vector<std::string> entries_of(const Json& columns) {
  std::vector<std::string> entries;
  const Json& names = columns.at("names");
  const auto listed = [](const Json& indices, std::size_t i) {
    return std::find(indices.begin(), indices.end(), Json(i)) != indices.end();
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    Json entry = Json::object();
    entry["name"] = names[i];
    entry["isDir"] = listed(columns.at("dirs"), i);
    entry["size"] = columns.at("sizes")[i];
    // Read as a double so the entry prints with ".0", like the expected texts, although the
    // columns hold whole numbers.
    entry["mtime"] = columns.at("mtimes")[i].get<double>();
    entry["hidden"] = listed(columns.at("hidden"), i);
    entry["link"] = listed(columns.at("links"), i);
    entry["mode"] = columns.at("modes")[i];
    entries.push_back(json_text(entry));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST_F(Listing, EveryEntryExactlyAsThePageReadsIt) {
  const Reply reply = call("fs_list", {{"drive", "C"}, {"path", below()}});
  ASSERT_TRUE(reply.ok()) << testing::failure_text(reply.failure());
  std::vector<std::string> expected;
  for (const auto& [name, text] : kExpectedEntries) expected.push_back(text);
  EXPECT_EQ(entries_of(reply.json()), expected);
  // Times are whole numbers in the columns.
  EXPECT_NE(reply.body_text().find("1700000000123"), std::string::npos);
  EXPECT_EQ(reply.body_text().find("1700000000123.0"), std::string::npos);
}

TEST_F(Listing, ABigFolderIsDescribedWhole) {
  fs::create_directory(dir.path() / "many");
  // File "f123" gets 123 % 7 = 4 bytes, so each size can be checked from its name whatever order
  // the listing uses.
  for (int i = 0; i < 10'000; ++i) write_text(dir.path() / "many" / ("f" + std::to_string(i)), std::string(i % 7, 'x'));
  const Json columns = call("fs_list", {{"drive", "C"}, {"path", below("many")}}).json();
  ASSERT_EQ(columns.at("names").size(), 10'000u);
  for (std::size_t i = 0; i < 10'000; ++i) {
    const int number = std::stoi(columns["names"][i].get<std::string>().substr(1));
    ASSERT_EQ(columns["sizes"][i], number % 7) << i;
  }
}

TEST_F(Listing, StatDescribesOneItemLikeTheListing) {
  for (const auto& [name, text] : kExpectedEntries) {
    Json path = below();
    path.push_back(escape_name(name));
    // a file's version besides: which file it is, and its change time, which no call can set
    Json expected = Json::parse(text);
    struct stat info {};
    // stat follows links, so "dangling" fails and "link-to-folder" is a folder; only regular files
    // get a version, built from the live ctime.
    if (::stat((dir.path() / name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      expected["version"] = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
                            std::to_string(info.st_ctim.tv_sec) + ":" + std::to_string(info.st_ctim.tv_nsec);
    }
    EXPECT_EQ(call("fs_stat", {{"drive", "C"}, {"path", path}}).body_text(), json_text(expected)) << name;
  }
  Json with_dot = below("empty");
  with_dot.push_back(".");
  EXPECT_EQ(error_of(call("fs_stat", {{"drive", "C"}, {"path", with_dot}})), R"({"kind":"dotName"})");
  // fs_stat answers null for a missing item or a path through a file, where fs_list reports
  // notFound.
  EXPECT_EQ(call("fs_stat", {{"drive", "C"}, {"path", below("missing")}}).body_text(), "null");
  EXPECT_EQ(call("fs_stat", {{"drive", "C"}, {"path", below("file.txt/below")}}).body_text(), "null");

  // An empty path is the drive's root, which has an empty name.
  const Json root = call("fs_stat", {{"drive", "C"}, {"path", Json::array()}}).json();
  EXPECT_EQ(root["name"], "");
  EXPECT_EQ(root["isDir"], true);
  EXPECT_EQ(root["size"], 0);
}

TEST_F(Listing, EmptyFoldersAndErrors) {
  Json empty = call("fs_list", {{"drive", "C"}, {"path", below("empty")}}).json();
  EXPECT_TRUE(empty["folder"].is_string());
  // The folder identity changes from run to run, so it is removed before comparing; every other
  // column is an empty array.
  empty.erase("folder");
  EXPECT_EQ(json_text(empty), R"({"names":[],"dirs":[],"sizes":[],"mtimes":[],"hidden":[],"links":[],"modes":[]})");
  const struct {
    Json path;
    std::string error;
  } cases[] = {
      {below("missing"), R"({"kind":"notFound"})"},
      {below("file.txt"), R"({"kind":"notFound"})"},
      {below("dangling"), R"({"kind":"notFound"})"},
      {Json::array({"a", ".."}), R"({"kind":"invalidName","name":".."})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(call("fs_list", {{"drive", "C"}, {"path", c.path}})), c.error) << c.path;
  }
  EXPECT_EQ(error_of(call("fs_list", {{"drive", "5"}, {"path", below()}})), R"({"kind":"noDrive","drive":"5"})");
  EXPECT_EQ(error_of(call("fs_stat", {{"drive", "C"}})),
            "invalid args `path` for command `fs_stat`: command fs_stat missing required key path");
}

// A listing cut short would pass for the whole folder: a move of it would then delete what it never saw.
TEST_F(Listing, AFolderThatCannotBeReadToItsEndIsAnError) {
  using Call = testing::FaultyFileSystem::Call;
  for (const unsigned nth : {1u, 4u}) {
    // Fails the nth read_dir call with EIO; a call count equal to nth shows the listing stopped at
    // the first failure.
    harness.files.fail({{Call::read_dir, nth, EIO}});
    EXPECT_EQ(error_of(call("fs_list", {{"drive", "C"}, {"path", below()}})), R"({"kind":"ioError"})") << nth;
    EXPECT_EQ(harness.files.calls(Call::read_dir), nth);
  }
  // Clearing the faults gives back the full listing, so the failures above left nothing behind.
  harness.files.fail({});
  EXPECT_EQ(call("fs_list", {{"drive", "C"}, {"path", below()}}).json()["names"].size(), kExpectedEntries.size());
}

TEST_F(Listing, ALinkThatLoopsIsDescribedByItself) {
  // The link names itself, so the entry describes the link: its size is the 4 bytes of "loop".
  fs::create_symlink("loop", dir.path() / "loop");
  const Json entry = call("fs_stat", {{"drive", "C"}, {"path", below("loop")}}).json();
  EXPECT_EQ(entry["isDir"], false);
  EXPECT_EQ(entry["size"], 4);
}

}  // namespace
}  // namespace qv
