/*
 * Tests how the drive layer turns a Linux mount table into lettered drives and back again.
 * parse_mountinfo reads the table's lines. enumerate_drives fills a DriveTable with letters from C
 * upward. resolve_drive_path turns a letter and name components into a path, and locate_abs_path
 * turns an absolute path back into a letter and components. FakePlatform supplies the mount table
 * text, labels, removable devices, disk sequences and mounts that never answer, and it counts the
 * probes each mount receives. The DriveTable is shared state carried from call to call: letters
 * stay with their mounts across listings, and a resolve may list again on a miss unless given
 * OnMiss::fail.
 */
#include "drives/drives.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>

#include "drives/drive_error.h"
#include "platform/mountinfo.h"
#include "support/failure_text.h"
#include "support/fake_platform.h"
#include "support/patience.h"

namespace qv {
namespace {

using testing::FakePlatform;
using testing::mount_line;

// A desktop's mount table: system plumbing, disks, media, shares and a container's file bind.
FakePlatform desktop() {
  // The expectations of the lettering test show what is left out of this table: /proc, /sys, /dev,
  // /run, /boot/efi, the squashfs under /snap and the /etc/hosts file bind.
  FakePlatform p;
  // The \040 escape is the table's form of a space, so this mount is expected back as
  // "/media/ann/USB STICK".
  p.mountinfo_text = mount_line("/", "ext4", "/dev/nvme0n1p2") + mount_line("/proc", "proc", "proc") +
                     mount_line("/sys", "sysfs", "sysfs") + mount_line("/dev", "devtmpfs", "udev") +
                     mount_line("/run", "tmpfs", "tmpfs") + mount_line("/boot/efi", "vfat", "/dev/nvme0n1p1") +
                     mount_line("/snap/core/1", "squashfs", "/dev/loop0") +
                     mount_line("/home", "ext4", "/dev/sda1") +
                     mount_line("/media/ann/USB\\040STICK", "vfat", "/dev/sdb1") +
                     mount_line("/mnt/share", "cifs", "//server/share") +
                     mount_line("/mnt/nfs", "nfs4", "server:/export") +
                     mount_line("/mnt/ram", "tmpfs", "tmpfs") +
                     mount_line("/media/cd", "iso9660", "/dev/sr0") +
                     mount_line("/srv/data", "xfs", "/dev/sdc1") +
                     mount_line("/etc/hosts", "ext4", "/dev/nvme0n1p2", "/var/lib/docker/hosts") +
                     mount_line("/run/media/ann/photos", "exfat", "/dev/sdd1") +
                     mount_line("/media/ann/cloud", "fuse.rclone", "gdrive:") +
                     mount_line("/mnt/bucket", "fuse.s3fs", "s3fs") + mount_line("/mnt/ceph", "ceph", "mon:/") +
                     mount_line("/media/ann/WIN", "fuseblk", "/dev/sde1");
  // Labels are keyed by the mount's source device, not by its path.
  p.labels = {{"/dev/nvme0n1p2", "system"}, {"/dev/sda1", "home"}, {"/dev/sdb1", "USB STICK"},
              {"/dev/sr0", "DISC"}, {"/dev/sdc1", "data"}, {"/dev/sde1", "WIN"}};
  // Being in this set is what makes the xfs mount at /srv/data "removable" rather than "fixed".
  p.removable = {"/dev/sdc1"};
  // The /etc/hosts bind mounts a file, not a folder, and it never becomes a drive.
  p.not_directories = {"/etc/hosts"};
  return p;
}

TEST(Mountinfo, FieldsAndEscapes) {
  // The third line is dropped as garbage, and the fourth is dropped because it has nothing after
  // its file system type, which leaves two mounts. Optional fields such as "shared:1" sit before
  // the "-" and do not shift the type or source fields that follow it.
  const auto mounts = parse_mountinfo(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 /sub /mnt/a\\040b rw - fuse.sshfs user@host:/x rw,user_id=0\n"
      "garbage line\n"
      "24 22 0:6 / /x rw - tmpfs\n");
  ASSERT_EQ(mounts.size(), 2u);
  // The third field, "8:1", is the device; the mount id is the first field.
  EXPECT_EQ(mounts[0].device, "8:1");
  EXPECT_EQ(mounts[0].id, 22u);
  EXPECT_EQ(mounts[1].id, 23u);
  EXPECT_EQ(mounts[1].mount_path, "/mnt/a b");
  EXPECT_EQ(mounts[1].root, "/sub");
  EXPECT_EQ(mounts[1].fs_type, "fuse.sshfs");
  EXPECT_EQ(mounts[1].source, "user@host:/x");
}

// "/" takes C, and the other drives follow in byte order of their roots, so uppercase sorts first
// ("USB STICK" and "WIN" before "cloud"). That gives 13 drives, C through O.
TEST(EnumerateDrives, LettersKindsAndLabelsFromTheMountTable) {
  FakePlatform platform = desktop();
  DriveTable table;
  const auto drives = enumerate_drives(table, platform);
  const struct {
    std::string id, root, label, kind;
  } expected[] = {
      {"C", "/", "system", "fixed"},
      {"D", "/home", "home", "fixed"},
      {"E", "/media/ann/USB STICK", "USB STICK", "removable"},
      {"F", "/media/ann/WIN", "WIN", "removable"},
      {"G", "/media/ann/cloud", "", "network"},
      {"H", "/media/cd", "", "cdrom"},
      {"I", "/mnt/bucket", "", "network"},
      {"J", "/mnt/ceph", "", "network"},
      {"K", "/mnt/nfs", "", "network"},
      {"L", "/mnt/ram", "", "ram"},
      {"M", "/mnt/share", "", "network"},
      {"N", "/run/media/ann/photos", "", "removable"},
      {"O", "/srv/data", "data", "removable"},
  };
  ASSERT_EQ(drives.size(), std::size(expected));
  for (std::size_t i = 0; i < drives.size(); ++i) {
    EXPECT_EQ(drives[i].id, expected[i].id);
    EXPECT_EQ(drives[i].root, expected[i].root);
    EXPECT_EQ(drives[i].label, expected[i].label) << drives[i].root;
    EXPECT_EQ(drives[i].kind, expected[i].kind) << drives[i].root;
  }
  // The table remembers every letter handed out by the listing, up to the last one.
  EXPECT_EQ(table.root_of("O"), "/srv/data");
  // A mount whose files live elsewhere, or behind a daemon that may hang, is never touched.
  for (const char* remote : {"/media/ann/cloud", "/mnt/bucket", "/mnt/ceph", "/mnt/nfs", "/mnt/share"}) {
    EXPECT_EQ(platform.probes_asked(remote), 0) << remote;
  }
}

// Both mounts sit on /mnt/x, and only the later one, labelled "new", is listed. The overlay root
// still counts as fixed, which gives exactly 2 drives.
TEST(EnumerateDrives, LaterMountOnThePathHidesTheEarlierOne) {
  FakePlatform platform;
  platform.mountinfo_text = mount_line("/", "overlay", "overlay") + mount_line("/mnt/x", "ext4", "/dev/sda1") +
                            mount_line("/mnt/x", "vfat", "/dev/sdb1");
  platform.labels = {{"/dev/sda1", "old"}, {"/dev/sdb1", "new"}};
  DriveTable table;
  const auto drives = enumerate_drives(table, platform);
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].kind, "fixed");
  EXPECT_EQ(drives[1].label, "new");
}

TEST(ResolveDrivePath, ComponentsAndDrives) {
  FakePlatform platform = desktop();
  DriveTable table;
  const struct {
    std::string drive;
    std::vector<std::string> components;
    std::string result;  // the path, or the error text
  } cases[] = {
      {"C", {}, "/"},
      {"c", {"a", ".", "b"}, R"({"kind":"dotName"})"},
      {"D", {"ann"}, "/home/ann"},
      {"E", {}, "/media/ann/USB STICK"},
      {"C", {"a", ""}, R"({"kind":"invalidName","name":""})"},
      {"C", {".."}, R"({"kind":"invalidName","name":".."})"},
      {"C", {"x/y"}, R"({"kind":"invalidName","name":"x/y"})"},
      {"C", {std::string("a\0b", 3)}, R"({"kind":"invalidName","name":"a\u0000b"})"},
      {"C", {"a:b", "*?\"<>|\\"}, "/a:b/*?\"<>|\\"},
      {"", {}, R"({"kind":"noDrive","drive":""})"},
      {"CD", {}, R"({"kind":"noDrive","drive":"CD"})"},
      {"1", {}, R"({"kind":"noDrive","drive":"1"})"},
      {"\xC3\x84", {}, "{\"kind\":\"noDrive\",\"drive\":\"\xC3\x84\"}"},
      {"Z", {}, R"({"kind":"noDrive","drive":"Z"})"},
      {"z", {".."}, R"({"kind":"noDrive","drive":"Z"})"},
  };
  // Both a path and a thrown DriveError are reduced to one string, so each case is compared the
  // same way.
  for (const auto& c : cases) {
    std::string result;
    try {
      result = resolve_drive_path(table, platform, c.drive, c.components);
    } catch (const DriveError& error) {
      result = testing::failure_text(error.failure());
    }
    EXPECT_EQ(result, c.result) << c.drive;
  }
}

TEST(ResolveDrivePath, AMissListsTheDrivesAgain) {
  FakePlatform platform = desktop();
  DriveTable table;
  // The table starts empty, so this first resolve lists the drives itself before D can be found.
  EXPECT_EQ(resolve_drive_path(table, platform, "D", {}), "/home");
  // A stick plugged in after the last listing resolves on first use, on the first free letter: the letters of
  // the drives that stay do not move.
  platform.mountinfo_text += mount_line("/media/new", "vfat", "/dev/sdf1");
  // desktop() fills C through O, so the new stick becomes P even though "/media/new" sorts among
  // the earlier roots. The miss on P causes a fresh listing.
  EXPECT_EQ(resolve_drive_path(table, platform, "P", std::vector<std::string>{"f"}), "/media/new/f");
  EXPECT_EQ(table.root_of("H"), "/media/cd");
  // Y is not in the fresh listing either, so the second miss throws.
  EXPECT_THROW(resolve_drive_path(table, platform, "Y", {}), DriveError);
}

// Three cards of one reader, each a file system of its own.
FakePlatform cards(const std::vector<std::pair<std::string, std::string>>& mounted) {
  // The root partition is pinned to device number 8:1, and each card gets its own number. Changing
  // a card's number on the same path simulates a different mount appearing there.
  FakePlatform platform;
  platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda1", "/", "8:1");
  for (const auto& [name, device] : mounted) {
    platform.mountinfo_text += mount_line("/media/" + name, "vfat", "/dev/" + name, "/", device);
  }
  return platform;
}

std::map<std::string, std::string> letters(const std::vector<DriveInfo>& drives) {
  std::map<std::string, std::string> roots;
  // Keyed by letter, so the comparisons below ignore the order in which drives are listed.
  for (const DriveInfo& drive : drives) roots[drive.id] = drive.root;
  return roots;
}

// Card "0" sorts before "a" but takes G, because D through F are held. When a leaves, D is freed.
// Card d then takes D as the first free letter, while E through G stay where they were.
TEST(DriveLetters, StayWhileMountedAndANewDriveTakesTheFirstFreeOne) {
  DriveTable table;
  FakePlatform a_b_c = cards({{"a", "0:50"}, {"b", "0:51"}, {"c", "0:52"}});
  EXPECT_EQ(letters(enumerate_drives(table, a_b_c)),
            (std::map<std::string, std::string>{{"C", "/"}, {"D", "/media/a"}, {"E", "/media/b"}, {"F", "/media/c"}}));
  FakePlatform first_and_a_b_c = cards({{"0", "0:60"}, {"a", "0:50"}, {"b", "0:51"}, {"c", "0:52"}});
  EXPECT_EQ(letters(enumerate_drives(table, first_and_a_b_c)),
            (std::map<std::string, std::string>{
                {"C", "/"}, {"D", "/media/a"}, {"E", "/media/b"}, {"F", "/media/c"}, {"G", "/media/0"}}));
  FakePlatform a_gone = cards({{"0", "0:60"}, {"b", "0:51"}, {"c", "0:52"}});
  EXPECT_EQ(letters(enumerate_drives(table, a_gone)),
            (std::map<std::string, std::string>{{"C", "/"}, {"E", "/media/b"}, {"F", "/media/c"}, {"G", "/media/0"}}));
  FakePlatform d_comes = cards({{"0", "0:60"}, {"b", "0:51"}, {"c", "0:52"}, {"d", "0:53"}});
  EXPECT_EQ(letters(enumerate_drives(table, d_comes)),
            (std::map<std::string, std::string>{
                {"C", "/"}, {"D", "/media/d"}, {"E", "/media/b"}, {"F", "/media/c"}, {"G", "/media/0"}}));
}

// The outcome of resolving a location: the path, or the failure as the page reads it.
std::string resolved(DriveTable& table, Platform& platform, const std::string& drive,
                     const std::optional<std::string>& identity, OnMiss on_miss = OnMiss::refill) {
  // The helper always appends the component "DCIM" and catches DriveError, returning its failure
  // text in place of a path.
  try {
    return resolve_drive_path(table, platform, drive, std::vector<std::string>{"DCIM"}, identity, on_miss);
  } catch (const DriveError& error) {
    return testing::failure_text(error.failure());
  }
}

TEST(ResolveDrivePath, ALetterThatNoLongerNamesTheListedDriveIsRefused) {
  DriveTable table;
  FakePlatform a_b_c = cards({{"a", "0:50"}, {"b", "0:51"}, {"c", "0:52"}});
  // Index 1 is the first card, D, because "/" always takes index 0 as C.
  const std::string card_a = enumerate_drives(table, a_b_c).at(1).identity;
  EXPECT_EQ(resolved(table, a_b_c, "D", card_a), "/media/a/DCIM");

  // Card a leaves and the drives are listed again, as the drive picker does: its letter is gone.
  FakePlatform b_c = cards({{"b", "0:51"}, {"c", "0:52"}});
  enumerate_drives(table, b_c);
  // The relisting freed D, so the letter is missing rather than changed.
  EXPECT_EQ(resolved(table, b_c, "D", card_a), R"({"kind":"noDrive","drive":"D"})");
  // Card d comes and takes the free letter: what the page listed as card a is never card d.
  FakePlatform b_c_d = cards({{"b", "0:51"}, {"c", "0:52"}, {"d", "0:53"}});
  const auto listed = enumerate_drives(table, b_c_d);
  // The stored identity no longer matches the mount D now names, so the call is refused as
  // driveChanged instead of sending the caller to card d.
  EXPECT_EQ(resolved(table, b_c_d, "D", card_a), R"({"kind":"driveChanged","drive":"D"})");
  // A lowercase letter with the new listing's identity resolves.
  EXPECT_EQ(resolved(table, b_c_d, "d", listed.at(1).identity), "/media/d/DCIM");
  // A caller that names no identity gets what the letter stands for now.
  EXPECT_EQ(resolved(table, b_c_d, "D", std::nullopt), "/media/d/DCIM");
}

// Card a's path now holds a mount with device number 0:54, and nothing has listed the drives
// since. With OnMiss::fail the letter counts as missing. With refill a relisting finds the path
// again but under a different identity, so the outcome is driveChanged. Card b's mount is
// unchanged and still resolves without a listing.
TEST(ResolveDrivePath, AMountThatWentAwayIsNoticedWithoutAListing) {
  DriveTable table;
  FakePlatform platform = cards({{"a", "0:50"}, {"b", "0:51"}});
  const std::string card_a = enumerate_drives(table, platform).at(1).identity;
  // Another card on card a's path, and nobody asked for the drives: the table alone still says card a.
  platform.mountinfo_text = cards({{"a", "0:54"}, {"b", "0:51"}}).mountinfo_text;
  EXPECT_EQ(resolved(table, platform, "D", card_a, OnMiss::fail), R"({"kind":"noDrive","drive":"D"})");
  EXPECT_EQ(resolved(table, platform, "D", card_a), R"({"kind":"driveChanged","drive":"D"})");
  EXPECT_EQ(resolved(table, platform, "E", std::nullopt, OnMiss::fail), "/media/b/DCIM");
}

// All three cases keep the path and the device number 0:41, and change only the disk sequence, the
// source or the mounted root. The checks below require each such change to alter the identity.
TEST(ResolveDrivePath, AnotherMountOnTheSamePathAndDeviceIsAnotherDrive) {
  // The system gives a freed device number to the next mount, and a card swapped in its reader is the same
  // device on the same path: the disk's sequence, the source or the folder mounted tells the mounts apart.
  struct Mount {
    std::string type, source, root, sequence;
  };
  const struct {
    const char* name;
    Mount before, after;
  } cases[] = {
      {"another card in the reader", {"vfat", "/dev/sdb1", "/", "7"}, {"vfat", "/dev/sdb1", "/", "8"}},
      {"another file system on the freed number", {"tmpfs", "card-a", "/", ""}, {"tmpfs", "card-b", "/", ""}},
      {"another folder bound on the path", {"ext4", "/dev/sda2", "/photos", ""}, {"ext4", "/dev/sda2", "/music", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mounted = [](const Mount& card) {
      FakePlatform platform;
      platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda1", "/", "8:1") +
                                mount_line("/media/card", card.type, card.source, card.root, "0:41");
      platform.disk_sequences[card.source] = card.sequence;
      return platform;
    };
    DriveTable table;
    FakePlatform before = mounted(c.before);
    const std::string listed = enumerate_drives(table, before).at(1).identity;
    // Two listings of an unchanged mount give the same identity.
    EXPECT_EQ(enumerate_drives(table, before).at(1).identity, listed);
    EXPECT_EQ(resolved(table, before, "D", listed), "/media/card/DCIM");

    FakePlatform after = mounted(c.after);
    after.remounts = 1;
    EXPECT_EQ(resolved(table, after, "D", listed, OnMiss::fail), R"({"kind":"noDrive","drive":"D"})");
    EXPECT_EQ(resolved(table, after, "D", listed), R"({"kind":"driveChanged","drive":"D"})");
    // A fresh listing gives the new mount's identity, and that identity resolves again.
    EXPECT_EQ(resolved(table, after, "D", enumerate_drives(table, after).at(1).identity), "/media/card/DCIM");
  }
}

// Runs `work` on a thread of its own and answers whether it ended within the test's patience; a mount that
// never answers is answered afterwards, so a test of a fault fails instead of hanging.
bool ends_without_waiting_for_the_mount(FakePlatform& platform, const std::function<void()>& work) {
  // std::launch::async forces a real thread, so wait_for measures the work and not a deferred
  // call.
  auto running = std::async(std::launch::async, work);
  const bool ended = running.wait_for(testing::kPatience) == std::future_status::ready;
  // The hung probe is answered before get(); otherwise get() would block on a work item that is
  // still waiting for the mount.
  platform.answer_hung();
  running.get();
  return ended;
}

// The dead card stays silent through both listings. Each listing still returns C and D at once,
// and the probe is started only once. After answering, the loop lists again until E appears on
// /media/dead.
TEST(EnumerateDrives, AMountThatDoesNotAnswerCostsOnlyItsOwnDrive) {
  FakePlatform platform = cards({{"a", "0:50"}, {"dead", "0:51"}});
  platform.hang("/media/dead");
  DriveTable table;
  std::vector<DriveInfo> first;
  std::vector<DriveInfo> second;
  EXPECT_TRUE(ends_without_waiting_for_the_mount(platform, [&] {
    first = enumerate_drives(table, platform);
    second = enumerate_drives(table, platform);
    // The pending probe is answered inside the work, so the later loop has an answer to find.
    platform.answer_hung();
  }));
  EXPECT_EQ(letters(first), (std::map<std::string, std::string>{{"C", "/"}, {"D", "/media/a"}}));
  EXPECT_EQ(letters(second), letters(first));
  // Asked once: a listing never adds a waiting thread for a mount that is still silent.
  EXPECT_EQ(platform.probes_asked("/media/dead"), 1);
  // Once it has answered, the next listing has its drive.
  EXPECT_TRUE(ends_without_waiting_for_the_mount(platform, [&] {
    while (!table.root_of("E")) enumerate_drives(table, platform);
  }));
  EXPECT_EQ(table.root_of("E"), "/media/dead");
}

TEST(ResolveDrivePath, WithoutListingAMissFailsAtOnce) {
  FakePlatform platform = cards({{"a", "0:50"}});
  DriveTable table;
  enumerate_drives(table, platform);
  // The dead mount is added only after the listing, so the table knows nothing of E.
  platform.mountinfo_text += mount_line("/media/dead", "ext4", "/dev/sdz1", "/", "0:51");
  platform.hang("/media/dead");
  std::string outcome;
  EXPECT_TRUE(ends_without_waiting_for_the_mount(
      platform, [&] { outcome = resolved(table, platform, "E", std::nullopt, OnMiss::fail); }));
  // With OnMiss::fail there is no relisting, so E fails at once and the hung mount is never
  // probed.
  EXPECT_EQ(outcome, R"({"kind":"noDrive","drive":"E"})");
  EXPECT_EQ(platform.probes_asked("/media/dead"), 0);
}

// Drives are C "/", D "/media/usb", E "/media/usb/inner" and F "/media/usb2". The longest root
// matching on whole components wins: "/media/usb/innerx" stays on D, and "/media/usb2/z" goes to
// F, not D. Matching is case-sensitive. Empty, "." and ".." components are dropped rather than
// resolved, so "/a/../b/./c" gives a, b, c.
TEST(LocateAbsPath, LongestRootWinsAndOnlyPlainNamesRemain) {
  FakePlatform platform;
  platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda2") + mount_line("/media/usb", "vfat", "/dev/sdb1") +
                            mount_line("/media/usb/inner", "ext4", "/dev/sdc1") +
                            mount_line("/media/usb2", "vfat", "/dev/sdd1");
  DriveTable table;
  // It runs on the main thread too, where the drives are never listed: the table is as the last listing left it.
  EXPECT_THROW(locate_abs_path(table, platform, "/"), DriveError);
  enumerate_drives(table, platform);
  const struct {
    std::string path;
    std::optional<DriveLocation> location;
  } cases[] = {
      {"/", DriveLocation{"C", {}}},
      {"//", DriveLocation{"C", {}}},
      {"/home/ann", DriveLocation{"C", {"home", "ann"}}},
      {"/a//b/", DriveLocation{"C", {"a", "b"}}},
      {"/a/../b/./c", DriveLocation{"C", {"a", "b", "c"}}},
      {"/media/usb", DriveLocation{"D", {}}},
      {"/media/usb/x", DriveLocation{"D", {"x"}}},
      {"/media/usb/inner/y", DriveLocation{"E", {"y"}}},
      {"/media/usb/innerx", DriveLocation{"D", {"innerx"}}},
      {"/media/usb2/z", DriveLocation{"F", {"z"}}},
      {"/MEDIA/USB/x", DriveLocation{"C", {"MEDIA", "USB", "x"}}},
      {"relative/path", std::nullopt},
      {"", std::nullopt},
  };
  // A path that cannot be located throws notOnDrive with the path as given, and the result then
  // stays nullopt, which matches the two cases that expect no location.
  for (const auto& c : cases) {
    std::optional<DriveLocation> result;
    try {
      result = locate_abs_path(table, platform, c.path);
    } catch (const DriveError& error) {
      EXPECT_EQ(testing::failure_text(error.failure()), R"({"kind":"notOnDrive","path":")" + c.path + R"("})");
    }
    EXPECT_EQ(result, c.location) << c.path;
  }
}

}  // namespace
}  // namespace qv
