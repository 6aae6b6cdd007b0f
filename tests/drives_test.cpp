#include "drives/drives.h"

#include <gtest/gtest.h>

#include "drives/drive_error.h"
#include "platform/mountinfo.h"
#include "support/fake_platform.h"
#include "support/failure_text.h"

namespace qv {
namespace {

using testing::FakePlatform;
using testing::mount_line;

// A desktop's mount table: system plumbing, disks, media, shares and a container's file bind.
FakePlatform desktop() {
  FakePlatform p;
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
                     mount_line("/run/media/ann/photos", "exfat", "/dev/sdd1");
  p.labels = {{"/dev/nvme0n1p2", "system"}, {"/dev/sda1", "home"}, {"/dev/sdb1", "USB STICK"},
              {"/dev/sr0", "DISC"}, {"/dev/sdc1", "data"}};
  p.removable = {"/dev/sdc1"};
  p.not_directories = {"/etc/hosts"};
  return p;
}

TEST(Mountinfo, FieldsAndEscapes) {
  const auto mounts = parse_mountinfo(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 /sub /mnt/a\\040b rw - fuse.sshfs user@host:/x rw,user_id=0\n"
      "garbage line\n"
      "24 22 0:6 / /x rw - tmpfs\n");
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[1].mount_path, "/mnt/a b");
  EXPECT_EQ(mounts[1].root, "/sub");
  EXPECT_EQ(mounts[1].fs_type, "fuse.sshfs");
  EXPECT_EQ(mounts[1].source, "user@host:/x");
}

TEST(EnumerateDrives, LettersKindsAndLabelsFromTheMountTable) {
  FakePlatform platform = desktop();
  DriveTable table;
  const auto drives = enumerate_drives(table, platform);
  const std::vector<DriveInfo> expected = {
      {"C", "/", "system", "fixed"},
      {"D", "/home", "home", "fixed"},
      {"E", "/media/ann/USB STICK", "USB STICK", "removable"},
      {"F", "/media/cd", "", "cdrom"},
      {"G", "/mnt/nfs", "", "network"},
      {"H", "/mnt/ram", "", "ram"},
      {"I", "/mnt/share", "", "network"},
      {"J", "/run/media/ann/photos", "", "removable"},
      {"K", "/srv/data", "data", "removable"},
  };
  ASSERT_EQ(drives.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drives[i].id, expected[i].id);
    EXPECT_EQ(drives[i].root, expected[i].root);
    EXPECT_EQ(drives[i].label, expected[i].label) << drives[i].root;
    EXPECT_EQ(drives[i].kind, expected[i].kind) << drives[i].root;
  }
  EXPECT_EQ(table.root_of("K"), "/srv/data");
}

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
      {"c", {"a", ".", "b"}, "/a/b"},
      {"D", {"ann"}, "/home/ann"},
      {"E", {}, "/media/ann/USB STICK"},
      {"C", {"a", ""}, R"({"kind":"invalidName","name":""})"},
      {"C", {".."}, R"({"kind":"invalidName","name":".."})"},
      {"C", {"x/y"}, R"({"kind":"invalidName","name":"x/y"})"},
      {"C", {std::string("a\0b", 3)}, R"({"kind":"invalidName","name":"a\u0000b"})"},
      {"C", {"a:b", "*?\"<>|\\"}, "/a:b/*?\"<>|\\"},
      {"", {}, "Bad drive"},
      {"CD", {}, "Bad drive"},
      {"1", {}, "Bad drive"},
      {"\xC3\x84", {}, "Bad drive"},
      {"Z", {}, R"({"kind":"noDrive","drive":"Z"})"},
      {"z", {".."}, R"({"kind":"noDrive","drive":"Z"})"},
  };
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

TEST(ResolveDrivePath, AMissRefillsTheTableOnce) {
  FakePlatform platform = desktop();
  DriveTable table;
  EXPECT_EQ(resolve_drive_path(table, platform, "C", {}), "/");
  EXPECT_EQ(platform.mount_reads, 1);
  EXPECT_EQ(resolve_drive_path(table, platform, "D", {}), "/home");
  EXPECT_EQ(platform.mount_reads, 1);
  // A stick plugged in after the last listing resolves on first use.
  platform.mountinfo_text += mount_line("/media/new", "vfat", "/dev/sde1");
  // Letters follow the mount paths, so the new mount takes G and the later ones move up.
  EXPECT_EQ(resolve_drive_path(table, platform, "L", std::vector<std::string>{"f"}), "/srv/data/f");
  EXPECT_EQ(table.root_of("G"), "/media/new");
  EXPECT_EQ(platform.mount_reads, 2);
  EXPECT_THROW(resolve_drive_path(table, platform, "Y", {}), DriveError);
  EXPECT_EQ(platform.mount_reads, 3);
}

TEST(LocateAbsPath, LongestRootWinsAndOnlyPlainNamesRemain) {
  FakePlatform platform;
  platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda2") + mount_line("/media/usb", "vfat", "/dev/sdb1") +
                            mount_line("/media/usb/inner", "ext4", "/dev/sdc1") +
                            mount_line("/media/usb2", "vfat", "/dev/sdd1");
  DriveTable table;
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
  for (const auto& c : cases) {
    std::optional<DriveLocation> result;
    try {
      result = locate_abs_path(table, platform, c.path);
    } catch (const DriveError& error) {
      EXPECT_EQ(testing::failure_text(error.failure()), R"({"kind":"notOnDrive","path":")" + c.path + R"("})");
    }
    EXPECT_EQ(result, c.location) << c.path;
  }
  EXPECT_EQ(platform.mount_reads, 1);
}

}  // namespace
}  // namespace qv
