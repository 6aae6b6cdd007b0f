// The drive commands on the machine's own mount table, in a private mount namespace of the test process (where
// the machine allows one: as root, in a process that runs no other thread yet, as CTest runs each test): tmpfs
// cards come and go under /mnt, a FUSE file system whose daemon never answers is mounted beside them, and a
// loop device stands for a card reader whose card is swapped. The commands on the FUSE file system are told it
// does not answer and cost few threads; those on a folder the page listed under C: are refused once another disk
// is mounted there, also on a kernel without the never-reused mount numbers (forced, where this one has them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "platform/linux_platform.h"
#include "support/bridge_harness.h"
#include "support/failure_text.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string outcome(const Reply& reply) {
  return reply.ok() ? reply.body_text() : testing::failure_text(reply.failure());
}

std::string not_responding(const std::string& place) {
  return R"({"kind":"notResponding","path":")" + place + R"("})";
}

// This machine's kernel, as one before 6.8 would be: no mount number that is never reused.
class WithoutUniqueMountIds : public LinuxPlatform {
 public:
  std::optional<std::uint64_t> unique_mount_id(int) override { return std::nullopt; }
};

class PrivateMounts : public ::testing::Test {
 protected:
  explicit PrivateMounts(bool unique_mount_ids = true) {
    if (!unique_mount_ids) system = std::make_unique<WithoutUniqueMountIds>();
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts need root";
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    // A folder of the test's own under /mnt, unseen outside the namespace.
    ASSERT_EQ(::mount("qv-test", "/mnt", "tmpfs", 0, "size=4m"), 0);
    harness = std::make_unique<testing::BridgeHarness>(TaskRuntime::kBlockingThreads, std::span<const CommandRow>{},
                                                       system.get());
  }
  void TearDown() override {
    // Closing the daemon's end answers every call that waits for it.
    if (fuse_ >= 0) ::close(fuse_);
  }

  // Card `name` (a tmpfs of that source) in the slot /mnt/`slot`, with a photo that says whose it is.
  static void insert_card(const std::string& name, const std::string& slot = "") {
    const std::string path = "/mnt/" + (slot.empty() ? name : slot);
    fs::create_directories(path);
    ASSERT_EQ(::mount(name.c_str(), path.c_str(), "tmpfs", 0, "size=1m"), 0);
    fs::create_directories(path + "/DCIM");
    std::ofstream(path + "/DCIM/img.jpg") << name;
  }
  static void remove_card(const std::string& slot) { ASSERT_EQ(::umount(("/mnt/" + slot).c_str()), 0); }

  // A FUSE file system of type `type` whose daemon never reads a request: every call into it waits.
  void mount_silent_fuse(const std::string& path, const std::string& type) {
    fs::create_directories(path);
    fuse_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse_ < 0) GTEST_SKIP() << "no /dev/fuse here";
    const std::string options = "fd=" + std::to_string(fuse_) + ",rootmode=40000,user_id=0,group_id=0";
    ASSERT_EQ(::mount("silent", path.c_str(), type.c_str(), 0, options.c_str()), 0);
  }

  // The letters of a FUSE drive that never answers, on /mnt/silent, and of a card beside it, on /mnt/card; empty
  // where the test was skipped or failed on the way.
  std::pair<std::string, std::string> silent_drive_and_card() {
    mount_silent_fuse("/mnt/silent", "fuse.rclone");
    if (IsSkipped() || HasFatalFailure()) return {};
    insert_card("card");
    const auto drives = list_drives();
    if (!drives.contains("/mnt/silent") || !drives.contains("/mnt/card")) {
      ADD_FAILURE() << "the drives are not listed";
      return {};
    }
    return {drives.at("/mnt/silent").first, drives.at("/mnt/card").first};
  }

  // The drives as the page lists them: root path to {letter, identity}.
  std::map<std::string, std::pair<std::string, std::string>> list_drives() {
    std::map<std::string, std::pair<std::string, std::string>> drives;
    const Reply reply = harness->call("fs_info", Json::object());
    EXPECT_TRUE(reply.ok()) << outcome(reply);
    if (!reply.ok()) return drives;
    for (const Json& drive : reply.json()["drives"]) {
      drives[drive["root"].get<std::string>()] = {drive["id"].get<std::string>(), drive["mount"].get<std::string>()};
    }
    return drives;
  }

  Reply remove_photo(const std::pair<std::string, std::string>& drive) {
    return harness->call("fs_remove", {{"drive", drive.first}, {"path", {"DCIM", "img.jpg"}}, {"mount", drive.second},
                                       {"trash", false}});
  }

  // A 2 MiB ext2 image labelled CARD; "" when this machine has no mkfs.ext2.
  std::string card_image(const std::string& name) {
    const std::string image = (images_.path() / name).string();
    std::ofstream(image).close();
    fs::resize_file(image, 2u << 20u);
    for (const char* mkfs : {"/usr/sbin/mkfs.ext2", "/sbin/mkfs.ext2"}) {
      if (!fs::exists(mkfs)) continue;
      const char* argv[] = {mkfs, "-q", "-F", "-L", "CARD", image.c_str(), nullptr};
      pid_t pid = 0;
      int status = 0;
      if (::posix_spawn(&pid, mkfs, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return "";
      if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
      return image;
    }
    return "";
  }

  // Mounts `image` on `path` through the test's loop device (the first free one, taken on first use), as a card
  // in a reader; false when the machine gives no loop device. The device lets go of the image when the mount
  // goes (with the namespace at the latest).
  bool mount_through_loop(const std::string& image, const std::string& path) {
    if (loop_path_.empty()) {
      const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
      if (control < 0) return false;
      const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
      ::close(control);
      if (number < 0) return false;
      loop_path_ = "/dev/loop" + std::to_string(number);
    }
    const int loop = ::open(loop_path_.c_str(), O_RDWR | O_CLOEXEC);
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    loop_config config{};
    config.fd = static_cast<std::uint32_t>(file);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    const bool mounted = loop >= 0 && file >= 0 && ::ioctl(loop, LOOP_CONFIGURE, &config) == 0 &&
                         ::mount(loop_path_.c_str(), path.c_str(), "ext2", 0, nullptr) == 0;
    if (file >= 0) ::close(file);
    if (loop >= 0) ::close(loop);
    return mounted;
  }

  std::unique_ptr<LinuxPlatform> system = std::make_unique<LinuxPlatform>();
  std::unique_ptr<testing::BridgeHarness> harness;
  int fuse_ = -1;
  testing::TempDir images_;
  std::string loop_path_;
};

TEST_F(PrivateMounts, ASilentFuseMountIsListedAsANetworkDriveWithoutBeingTouched) {
  mount_silent_fuse("/mnt/cloud", "fuse.rclone");
  insert_card("card");
  const auto drives = list_drives();
  ASSERT_TRUE(drives.contains("/mnt/cloud"));
  ASSERT_TRUE(drives.contains("/mnt/card"));
  const Reply info = harness->call("fs_info", Json::object());
  std::map<std::string, std::string> kinds;
  for (const Json& drive : info.json()["drives"]) kinds[drive["root"]] = drive["kind"];
  EXPECT_EQ(kinds["/mnt/cloud"], "network");
  EXPECT_EQ(kinds["/mnt/card"], "ram");
  // A later call is not held either.
  EXPECT_EQ(harness->call("fs_abs", {{"drive", drives.at("/mnt/card").first}, {"path", {"DCIM"}}}).json(),
            "/mnt/card/DCIM");
}

TEST_F(PrivateMounts, APhotoIsNeverDeletedFromAnotherCardThanTheListedOne) {
  for (const char* name : {"a", "b", "c"}) insert_card(name);
  const auto before = list_drives();
  const auto card_a = before.at("/mnt/a");
  remove_card("a");
  const auto without_a = list_drives();
  EXPECT_FALSE(without_a.contains("/mnt/a"));
  // The cards that stay keep their letters.
  EXPECT_EQ(without_a.at("/mnt/b"), before.at("/mnt/b"));
  EXPECT_EQ(without_a.at("/mnt/c"), before.at("/mnt/c"));
  EXPECT_EQ(outcome(remove_photo(card_a)),
            R"({"kind":"noDrive","drive":")" + card_a.first + R"("})");

  // Card d takes the free letter: the command the page meant for card a is refused, and reaches no card.
  insert_card("d");
  EXPECT_EQ(list_drives().at("/mnt/d").first, card_a.first);
  EXPECT_EQ(outcome(remove_photo(card_a)), R"({"kind":"driveChanged","drive":")" + card_a.first + R"("})");
  for (const char* name : {"b", "c", "d"}) {
    EXPECT_TRUE(fs::exists("/mnt/" + std::string(name) + "/DCIM/img.jpg")) << name;
  }
  // Without a new listing either: card d leaves and card e comes, and the table still says card d.
  const auto card_d = list_drives().at("/mnt/d");
  remove_card("d");
  insert_card("e");
  EXPECT_EQ(outcome(remove_photo(card_d)), R"({"kind":"driveChanged","drive":")" + card_d.first + R"("})");
  EXPECT_TRUE(fs::exists("/mnt/e/DCIM/img.jpg"));
}

TEST_F(PrivateMounts, ACardInTheSlotOfTheListedOneIsAnotherDrive) {
  insert_card("a", "slot");
  const auto card_a = list_drives().at("/mnt/slot");
  // Card b takes card a's place, and the system gives it card a's device number.
  remove_card("slot");
  insert_card("b", "slot");
  EXPECT_EQ(outcome(remove_photo(card_a)), R"({"kind":"driveChanged","drive":")" + card_a.first + R"("})");
  EXPECT_TRUE(fs::exists("/mnt/slot/DCIM/img.jpg"));
  // Listed anew, card b has the free letter, and the page's commands reach it.
  const auto card_b = list_drives().at("/mnt/slot");
  EXPECT_EQ(card_b.first, card_a.first);
  EXPECT_EQ(outcome(remove_photo(card_b)), "null");
  EXPECT_FALSE(fs::exists("/mnt/slot/DCIM/img.jpg"));
}

TEST_F(PrivateMounts, AnotherCardOfTheSameNameInTheReaderIsAnotherDrive) {
  // Two cards a camera named alike, one after the other in one reader: the same device, source and path.
  const std::string first = card_image("first.img");
  const std::string second = card_image("second.img");
  if (first.empty() || second.empty()) GTEST_SKIP() << "no mkfs.ext2 here";
  fs::create_directories("/mnt/CARD");
  const auto insert = [&](const std::string& image) {
    if (!mount_through_loop(image, "/mnt/CARD")) return false;
    fs::create_directories("/mnt/CARD/DCIM");
    std::ofstream("/mnt/CARD/DCIM/img.jpg") << image;
    return true;
  };
  if (!insert(first)) GTEST_SKIP() << "no loop device, or no ext2, to mount a card with here";
  const auto card_1 = list_drives().at("/mnt/CARD");
  ASSERT_EQ(::umount("/mnt/CARD"), 0);
  if (!insert(second)) GTEST_SKIP() << "the loop device could not take the second card";

  EXPECT_EQ(outcome(remove_photo(card_1)), R"({"kind":"driveChanged","drive":")" + card_1.first + R"("})");
  EXPECT_TRUE(fs::exists("/mnt/CARD/DCIM/img.jpg"));
  const auto card_2 = list_drives().at("/mnt/CARD");
  EXPECT_NE(card_2.second, card_1.second);
  EXPECT_EQ(outcome(remove_photo(card_2)), "null");
}

TEST_F(PrivateMounts, EachCommandOnADriveThatNeverAnswersIsToldAndCostsOneThreadAPlace) {
  const auto [silent, card] = silent_drive_and_card();
  if (silent.empty()) return;
  const std::size_t threads_before = harness->runtime().blocking_threads();
  const std::pair<std::string, Json> calls[] = {
      {"fs_read", {{"drive", silent}, {"path", {"a.txt"}}}},
      {"fs_du", {{"drive", silent}, {"path", {"photos"}}, {"op", 1}}},
      {"fs_hash", {{"drive", silent}, {"path", {"b.iso"}}, {"op", 2}}},
      {"fs_mkdir", {{"drive", silent}, {"path", {"new"}}}},
  };
  std::vector<std::pair<std::uint64_t, std::string>> sent;
  for (const auto& [name, args] : calls) {
    sent.emplace_back(harness->send_json(name, args), silent + ":/" + args["path"][0].get<std::string>());
  }
  // ten listings of one place at once
  for (int i = 0; i < 10; ++i) {
    sent.emplace_back(harness->send_json("fs_list", {{"drive", silent}, {"path", Json::array()}}), silent + ":/");
  }
  for (const auto& [id, place] : sent) EXPECT_EQ(outcome(harness->wait_reply(id)), not_responding(place));
  // a thread waits in each of the five places; the other listings of the root waited for the first without one
  EXPECT_LE(harness->runtime().blocking_threads(), threads_before + 5);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(harness->call("fs_list", {{"drive", silent}, {"path", Json::array()}})),
            not_responding(silent + ":/"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(outcome(harness->call("fs_read", {{"drive", card}, {"path", {"DCIM", "img.jpg"}}})), "card");
}

TEST_F(PrivateMounts, ADriveThatNeverAnswersParksAtMostItsShareAndAHealthyListStillAnswers) {
  const auto [silent, card] = silent_drive_and_card();
  if (silent.empty()) return;
  const std::size_t threads_before = harness->runtime().blocking_threads();
  std::vector<std::uint64_t> sent;
  for (int i = 0; i < 24; ++i) {
    sent.push_back(harness->send_json("fs_stat", {{"drive", silent}, {"path", {"p" + std::to_string(i)}}}));
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(harness->call("fs_list", {{"drive", card}, {"path", Json::array()}}).json()["names"], Json{"DCIM"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(outcome(harness->wait_reply(sent[i])), not_responding(silent + ":/p" + std::to_string(i)));
  }
  EXPECT_LE(harness->runtime().blocking_threads(), threads_before + 16);
  // past the share, a new place on the drive is told at once
  const auto told = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(harness->call("fs_list", {{"drive", silent}, {"path", {"other"}}})),
            not_responding(silent + ":/other"));
  EXPECT_LT(std::chrono::steady_clock::now() - told, std::chrono::seconds(1));
  EXPECT_EQ(harness->call("fs_list", {{"drive", card}, {"path", {"DCIM"}}}).json()["names"], Json{"img.jpg"});
}

// The folder a panel listed under C: ("C:/mnt/stick") and the disks mounted there in turn.
class ListedFolders : public PrivateMounts, public ::testing::WithParamInterface<bool> {
 protected:
  ListedFolders() : PrivateMounts(GetParam()) {}

  Json listed() {
    const Reply reply = harness->call("fs_list", {{"drive", "C"}, {"path", {"mnt", "stick"}}});
    EXPECT_TRUE(reply.ok()) << outcome(reply);
    return reply.ok() ? reply.json()["folder"] : Json();
  }
  std::string remove_victim(const Json& folder) {
    return outcome(harness->call("fs_remove", {{"drive", "C"},
                                               {"path", {"mnt", "stick", "victim.txt"}},
                                               {"root", 2},
                                               {"listed", folder},
                                               {"trash", false}}));
  }
  static void stick(const std::string& source) {
    ASSERT_EQ(::mount(source.c_str(), "/mnt/stick", "tmpfs", 0, "size=1m"), 0);
    std::ofstream("/mnt/stick/victim.txt") << source;
  }
};

TEST_P(ListedFolders, AFolderListedUnderCIsRefusedOnceAnotherDiskIsMountedThere) {
  const std::string refused = R"({"kind":"driveChanged","drive":"C"})";
  fs::create_directories("/mnt/stick");
  list_drives();
  stick("first");
  const Json first = listed();
  ASSERT_EQ(::umount("/mnt/stick"), 0);
  stick("second");
  EXPECT_EQ(remove_victim(first), refused);
  // another stick of the same name
  const Json second = listed();
  ASSERT_EQ(::umount("/mnt/stick"), 0);
  stick("second");
  EXPECT_EQ(remove_victim(second), refused);
  EXPECT_TRUE(fs::exists("/mnt/stick/victim.txt"));

  // Two cards a camera named alike, one after the other in one reader: the same device, source, path and root
  // folder; only the disk's sequence number tells them apart where the mount has no never-reused number.
  ASSERT_EQ(::umount("/mnt/stick"), 0);
  const std::string card_1 = card_image("first.img");
  const std::string card_2 = card_image("second.img");
  if (card_1.empty() || card_2.empty() || !mount_through_loop(card_1, "/mnt/stick")) {
    GTEST_SKIP() << "no mkfs.ext2 or loop device to mount a card with here";
  }
  std::ofstream("/mnt/stick/victim.txt") << "card 1";
  const Json on_card_1 = listed();
  ASSERT_EQ(::umount("/mnt/stick"), 0);
  if (!mount_through_loop(card_2, "/mnt/stick")) GTEST_SKIP() << "the loop device could not take the second card";
  std::ofstream("/mnt/stick/victim.txt") << "card 2";
  EXPECT_EQ(remove_victim(on_card_1), refused);
  EXPECT_TRUE(fs::exists("/mnt/stick/victim.txt"));
  EXPECT_EQ(remove_victim(listed()), "null");
  EXPECT_FALSE(fs::exists("/mnt/stick/victim.txt"));
}

INSTANTIATE_TEST_SUITE_P(MountNumbers, ListedFolders, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithUniqueMountIds" : "WithoutUniqueMountIds";
                         });

}  // namespace
}  // namespace qv
