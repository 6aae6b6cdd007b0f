// A command on what a panel shows names the folder the panel listed, by the identity fs_list answered for it:
// once another folder stands at that path (another disk mounted on the way, or the folder replaced), every command
// on its items is refused as a changed drive and the other folder keeps everything. The swap of a real mount is
// the page's end-to-end test (web/e2e/drives.test.ts); here another folder takes the listed one's place.
#include <atomic>
#include <functional>

#include "support/file_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChanged = R"({"kind":"driveChanged","drive":"C"})";

class ListedFolder : public testing::FileCommandTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "shown");
    write_text(dir.path() / "shown" / "victim.txt", "listed");
    write_text(dir.path() / "source.txt", "source");
    listed = identity_of("shown");
    fs::rename(dir.path() / "shown", dir.path() / "was-shown");
    fs::create_directories(dir.path() / "shown");
    write_text(dir.path() / "shown" / "victim.txt", "other");
  }

  std::string identity_of(const std::string& folder) {
    return call("fs_list", {{"drive", "C"}, {"path", below(folder)}}).json().at("folder").get<std::string>();
  }

  // The location of `name` in the listed folder, as a walk from that folder names it.
  Json in_shown(const std::string& name, const std::string& identity, const std::string& prefix = "") {
    Json path = below("shown");
    const std::size_t root = path.size();
    path.push_back(name);
    return {{prefix.empty() ? "drive" : prefix + "d", "c"}, {prefix.empty() ? "path" : prefix + "p", path},
            {prefix.empty() ? "root" : prefix + "r", root}, {prefix.empty() ? "listed" : prefix + "l", identity}};
  }

  Reply write_into_shown(const std::string& name, const std::string& identity) {
    Json header = in_shown(name, identity);
    header.update({{"tag", "t"}, {"append", false}, {"last", true}, {"mtime", 0}});
    return harness.wait_reply(
        harness.send("fs_write", "new", "application/octet-stream", {{"x-tbrx", testing::uri_component(json_text(header))}}));
  }

  static Json merged(Json args, const Json& more) {
    args.update(more);
    return args;
  }

  std::string listed;
};

TEST_F(ListedFolder, EveryCommandOnTheItemsOfAFolderThatIsNoLongerTheListedOneIsRefused) {
  const Json source = {{"fd", "C"}, {"fp", below("source.txt")}};
  const Json copy = {{"op", 3}, {"progress", {{"__channel__", 3}}}};
  const struct {
    const char* what;
    Json args;
    const char* command;
  } cases[] = {
      {"delete", merged(in_shown("victim.txt", listed), {{"trash", false}}), "fs_remove"},
      {"copy onto", merged(merged(in_shown("victim.txt", listed, "t"), source), copy), "fs_copy"},
      {"copy from", merged(merged(in_shown("victim.txt", listed, "f"), {{"td", "C"}, {"tp", below("out.txt")}}), copy),
       "fs_copy"},
      {"move onto", merged(in_shown("moved.txt", listed, "t"), source), "fs_rename"},
      {"new folder", in_shown("made", listed), "fs_mkdir"},
      {"list", in_shown("made", listed), "fs_list"},
      {"view", merged(in_shown("victim.txt", listed), {{"limit", 10}}), "fs_read"},
      {"open", in_shown("victim.txt", listed), "sys_open"},
      {"pack from", {{"drive", "C"}, {"path", below("out.dvx")}, {"sources", {in_shown("victim.txt", listed)}}, {"level", 0}}, "dvx_create"},
      {"pack into", merged(in_shown("out.dvx", listed), {{"sources", {{{"drive", "C"}, {"path", below("source.txt")}}}}, {"level", 0}}),
       "dvx_create"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(call(c.command, c.args)), kChanged) << c.what;
  EXPECT_EQ(harness.platform.opened, std::vector<std::string>{});
  EXPECT_EQ(error_of(write_into_shown("new.txt", listed)), kChanged);

  EXPECT_EQ(read_text(dir.path() / "shown" / "victim.txt"), "other");
  EXPECT_EQ(read_text(dir.path() / "source.txt"), "source");
  EXPECT_EQ(read_text(dir.path() / "was-shown" / "victim.txt"), "listed");
  for (const char* absent : {"shown/made", "shown/moved.txt", "shown/new.txt", "out.txt", "out.dvx", "shown/out.dvx"}) {
    EXPECT_FALSE(fs::exists(dir.path() / absent)) << absent;
  }
}

TEST_F(ListedFolder, TheFolderListedAgainIsTheOneCommandsReach) {
  const std::string again = identity_of("shown");
  EXPECT_NE(again, listed);
  EXPECT_EQ(identity_of("shown"), again);
  EXPECT_EQ(error_of(call("fs_remove", merged(in_shown("victim.txt", again), {{"trash", false}}))), "<ok: null>");
  EXPECT_EQ(error_of(write_into_shown("new.txt", again)), "<ok: null>");
  EXPECT_FALSE(fs::exists(dir.path() / "shown" / "victim.txt"));
  EXPECT_EQ(read_text(dir.path() / "shown" / "new.txt"), "new");
}

// Whether this process holds `folder` open.
bool held_open(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ignored)) {
    if (fs::read_symlink(fd.path(), ignored) == folder) return true;
  }
  return false;
}

// Another folder takes the listed one's place while the core checks it (while it reads the mount table for the
// folder's identity): the command acts in the folder it checked, the one the panel showed, or is refused; the
// other folder keeps everything.
TEST_F(ListedFolder, AFolderPutInThePlaceOfTheListedOneWhileItIsCheckedTakesNothing) {
  const fs::path shown = dir.path() / "shown";
  const fs::path checked = dir.path() / "checked";
  harness.platform.trash_with = [](const std::string& path) {
    fs::remove(path);
    return std::optional<Failure>();
  };
  const struct {
    const char* what;
    std::function<Reply(const std::string&)> run;
    const char* answer;
    std::vector<std::string> left;  // the entries of the folder checked afterwards
  } cases[] = {
      {"delete", [&](const std::string& id) { return call("fs_remove", merged(in_shown("victim.txt", id), {{"trash", false}})); },
       "<ok: null>", {}},
      {"trash", [&](const std::string& id) { return call("fs_remove", merged(in_shown("victim.txt", id), {{"trash", true}})); },
       "<ok: null>", {}},
      {"write", [&](const std::string& id) { return write_into_shown("new.txt", id); }, "<ok: null>", {"new.txt", "victim.txt"}},
      // the target is checked after the swap, and is no longer the folder listed
      {"rename", [&](const std::string& id) { return call("fs_rename", merged(in_shown("victim.txt", id, "f"), in_shown("moved.txt", id, "t"))); },
       kChanged, {"victim.txt"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(shown);
    fs::remove_all(checked);
    fs::create_directories(shown);
    write_text(shown / "victim.txt", "listed");
    const std::string id = identity_of("shown");
    // the check reads the mount table again, and the other folder comes while the core holds the listed one open
    ++harness.platform.remounts;
    std::atomic<bool> swapped = false;
    harness.platform.when_mounts_read = [&] {
      if (swapped) return;
      // a read before the check (the call's place looked up) leaves the table to be read again at the check
      if (!held_open(shown)) {
        ++harness.platform.remounts;
        return;
      }
      fs::rename(shown, checked);
      fs::create_directories(shown);
      write_text(shown / "victim.txt", "other");
      swapped = true;
    };
    EXPECT_EQ(error_of(c.run(id)), c.answer) << c.what;
    harness.platform.when_mounts_read = nullptr;
    ASSERT_TRUE(swapped) << c.what;
    EXPECT_EQ(testing::names_in(shown), std::vector<std::string>{"victim.txt"}) << c.what;
    EXPECT_EQ(read_text(shown / "victim.txt"), "other") << c.what;
    EXPECT_EQ(testing::names_in(checked), c.left) << c.what;
  }
}

// Without a walk's root the listed folder is the one that holds the item: a file the page writes, or works on, in
// the folder a panel shows.
TEST_F(ListedFolder, WithoutARootTheListedFolderHoldsTheItem) {
  Json remove = {{"drive", "C"}, {"path", below("shown/victim.txt")}, {"listed", listed}, {"trash", false}};
  EXPECT_EQ(error_of(call("fs_remove", remove)), kChanged);
  Json header = {{"drive", "C"}, {"path", below("shown/new.txt")}, {"listed", listed}, {"tag", "t"},
                 {"append", false}, {"last", true}, {"mtime", 0}};
  EXPECT_EQ(error_of(harness.wait_reply(harness.send("fs_write", "new", "application/octet-stream",
                                                     {{"x-tbrx", testing::uri_component(json_text(header))}}))),
            kChanged);
  EXPECT_EQ(read_text(dir.path() / "shown" / "victim.txt"), "other");
  EXPECT_FALSE(fs::exists(dir.path() / "shown" / "new.txt"));
  // a drive's root is held by no folder
  EXPECT_EQ(error_of(call("fs_list", {{"drive", "C"}, {"path", Json::array()}, {"listed", listed}})),
            R"({"kind":"invalidPath"})");

  remove["listed"] = identity_of("shown");
  EXPECT_EQ(error_of(call("fs_remove", remove)), "<ok: null>");
  EXPECT_FALSE(fs::exists(dir.path() / "shown" / "victim.txt"));
}

// A listed folder named as null is no folder left unnamed: the command is refused before it does anything.
TEST_F(ListedFolder, ANullListedFolderIsOfTheWrongType) {
  const Json copy = {{"fd", "C"}, {"fp", below("source.txt")}, {"td", "C"}, {"tp", below("shown/victim.txt")},
                     {"op", 3}, {"progress", {{"__channel__", 3}}}};
  const struct {
    const char* command;
    const char* key;
    Json args;
  } cases[] = {
      {"fs_remove", "listed", {{"drive", "C"}, {"path", below("shown/victim.txt")}, {"trash", false}}},
      {"fs_list", "listed", {{"drive", "C"}, {"path", below("shown")}}},
      {"fs_copy", "fl", copy},
      {"fs_copy", "tl", copy},
      {"fs_rename", "tl", copy},
      {"dvx_extract", "dl", {{"drive", "C"}, {"path", below("a.dvx")}, {"password", nullptr}, {"dd", "C"},
                             {"dp", below("shown")}, {"strip", ""}, {"overwrite", "skip"}}},
  };
  for (const auto& c : cases) {
    Json args = c.args;
    args[c.key] = nullptr;
    EXPECT_EQ(error_of(call(c.command, args)), std::string("invalid args `") + c.key + "` for command `" + c.command +
                                                   "`: invalid type: null, expected a string")
        << c.command << " " << c.key;
  }
  EXPECT_EQ(read_text(dir.path() / "shown" / "victim.txt"), "other");
}

}  // namespace
}  // namespace qv
