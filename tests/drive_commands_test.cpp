// Commands on drives that come and go: a letter that now stands for another disk than the one the page listed
// is refused, whichever argument names the location, and neither disk changes; the location commands of the
// main thread never wait for a mount.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "support/command_test.h"
#include "support/patience.h"
#include "support/write_header.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::mount_line;
using testing::outcome;

class DriveCommands : public testing::CommandTest {
 protected:
  // Cards of one reader, each a file system of its own with a photo that says whose it is.
  void insert(const std::vector<std::pair<std::string, std::string>>& cards) {
    std::string table = mount_line("/", "ext4", "/dev/sda1");
    for (const auto& [name, device] : cards) {
      fs::create_directories(dir.path() / name / "DCIM");
      std::ofstream(dir.path() / name / "DCIM" / "img.jpg") << name;
      table += mount_line((dir.path() / name).string(), "ext4", "/dev/sd" + name, "/", device);
    }
    harness.platform.mountinfo_text = table;
  }
  // The drives as the page lists them: letter to identity.
  std::map<std::string, std::string> list_drives() {
    std::map<std::string, std::string> identities;
    const Reply info = harness.call("fs_info", Json::object());
    for (const Json& drive : info.json()["drives"]) {
      identities[drive["id"].get<std::string>()] = drive["mount"].get<std::string>();
    }
    return identities;
  }
  // Every file below a card, with its content.
  std::map<std::string, std::string> files_of(const std::string& card) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / card)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), dir.path() / card).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
};

TEST_F(DriveCommands, ALetterThatNowNamesAnotherCardIsRefusedByEveryCommand) {
  insert({{"a", "0:50"}, {"b", "0:51"}, {"c", "0:52"}});
  const auto first = list_drives();
  ASSERT_EQ(harness.call("fs_abs", {{"drive", "D"}, {"path", Json::array()}}).json(), (dir.path() / "a").string());
  const std::string card_a = first.at("D");
  // Card a leaves, card d comes and takes the free letter, and the drive picker lists the drives again.
  fs::remove_all(dir.path() / "a");
  insert({{"b", "0:51"}, {"c", "0:52"}, {"d", "0:53"}});
  const auto now = list_drives();
  ASSERT_EQ(now.at("E"), first.at("E"));
  ASSERT_EQ(harness.call("fs_abs", {{"drive", "D"}, {"path", Json::array()}}).json(), (dir.path() / "d").string());
  ASSERT_EQ(outcome(harness.call("dvx_create", {{"drive", "E"}, {"path", {"b.dvx"}}, {"mount", now.at("E")},
                                                {"sources", Json::array({Json{{"drive", "E"}, {"path", {"DCIM"}}}})}, {"level", 0}})),
            "null");

  const Json photo = {"DCIM", "img.jpg"};
  const Json on_b = {{"fd", "E"}, {"fp", photo}, {"fm", now.at("E")}};
  const auto with = [](Json args, const Json& more) {
    args.update(more);
    return args;
  };
  const struct {
    std::string name;
    Json args;
  } cases[] = {
      {"fs_list", {{"drive", "D"}, {"path", {"DCIM"}}, {"mount", card_a}}},
      {"fs_remove", {{"drive", "D"}, {"path", photo}, {"mount", card_a}, {"trash", false}}},
      {"fs_mkdir", {{"drive", "D"}, {"path", {"new"}}, {"mount", card_a}}},
      {"fs_copy", with(on_b, {{"td", "D"}, {"tp", photo}, {"tm", card_a}, {"op", 1}, {"progress", {{"__channel__", 1}}}})},
      {"fs_copy", {{"fd", "D"}, {"fp", photo}, {"fm", card_a}, {"td", "E"}, {"tp", {"DCIM", "from-a.jpg"}},
                   {"tm", now.at("E")}, {"op", 2}, {"progress", {{"__channel__", 2}}}}},
      {"fs_rename", with(on_b, {{"td", "D"}, {"tp", {"moved.jpg"}}, {"tm", card_a}})},
      {"fs_rename", {{"fd", "D"}, {"fp", photo}, {"fm", card_a}, {"td", "D"}, {"tp", {"moved.jpg"}}, {"tm", card_a}}},
      {"dvx_create", {{"drive", "E"}, {"path", {"new.dvx"}}, {"mount", now.at("E")},
                      {"sources", Json::array({Json{{"drive", "D"}, {"path", {"DCIM"}}, {"mount", card_a}}})}, {"level", 0}}},
      {"dvx_extract", {{"drive", "E"}, {"path", {"b.dvx"}}, {"mount", now.at("E")}, {"password", nullptr},
                       {"dd", "D"}, {"dp", Json::array()}, {"dm", card_a}, {"names", nullptr}, {"strip", ""},
                       {"overwrite", "overwrite"}}},
      {"sys_run", {{"drive", "D"}, {"path", Json::array()}, {"mount", card_a}, {"line", "touch ran"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(harness.call(c.name, c.args)), R"({"kind":"driveChanged","drive":"D"})") << c.name << c.args;
  }
  const Json header = {{"drive", "D"}, {"path", photo}, {"mount", card_a}, {"tag", "t1"},
                       {"append", false}, {"last", true}, {"mtime", 0}};
  EXPECT_EQ(outcome(harness.wait_reply(harness.send("fs_write", "new", "application/octet-stream",
                                                    {{"x-tbrx", testing::uri_component(json_text(header))}}))),
            R"({"kind":"driveChanged","drive":"D"})");
  EXPECT_EQ(outcome(harness.call("fs_abs", {{"drive", "D"}, {"path", Json::array()}, {"mount", card_a}})),
            R"({"kind":"driveChanged","drive":"D"})");

  EXPECT_EQ(files_of("d"), (std::map<std::string, std::string>{{"DCIM/img.jpg", "d"}}));
  EXPECT_EQ(files_of("b").at("DCIM/img.jpg"), "b");
  EXPECT_EQ(files_of("b").size(), 2u);  // the photo and b.dvx
  EXPECT_TRUE(harness.platform.started.empty());
  // With the identity it has now, the letter works.
  EXPECT_EQ(outcome(harness.call("fs_remove", {{"drive", "D"}, {"path", photo}, {"mount", now.at("D")}, {"trash", false}})),
            "null");
}

// The main thread's location commands answer from the table as it is: a mount that does not answer never holds
// them, nor the calls after them.
TEST_F(DriveCommands, LocationCommandsNeverListTheDrives) {
  insert({{"a", "0:50"}});
  list_drives();
  const std::string dead = (dir.path() / "dead").string();
  fs::create_directories(dead);
  harness.platform.mountinfo_text += mount_line(dead, "ext4", "/dev/sdz", "/", "0:51");
  harness.platform.hang(dead);
  auto answers = std::async(std::launch::async, [&] {
    return outcome(harness.call("fs_abs", {{"drive", "E"}, {"path", Json::array()}})) + " " +
           outcome(harness.call("fs_locate", {{"paths", {dead + "/x"}}}));
  });
  const bool answered = answers.wait_for(testing::kPatience) == std::future_status::ready;
  harness.platform.answer_hung();
  EXPECT_TRUE(answered);
  // The new mount is on no drive yet: its path lies on drive C.
  EXPECT_EQ(answers.get(), R"({"kind":"noDrive","drive":"E"} )" +
                               json_text(Json::array({{{"drive", "C"}, {"path", testing::components_of(dead + "/x")}}})));
  EXPECT_EQ(harness.platform.probes_asked(dead), 0);
}

}  // namespace
}  // namespace qv
