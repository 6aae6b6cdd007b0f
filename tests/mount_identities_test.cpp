// What a mount and a listed folder are, as the mount table and the device tables tell: no two mounts spell one
// identity, a disk's sequence number counts for block devices only, the table is read again only when it changed,
// a path is held by the deepest mount on its way, and a folder's identity holds the mount's never-reused number
// only where the system has one (the real mounts of drive_mounts_test.cpp show what tells disks apart without it).
#include "drives/mount_identities.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/unique_fd.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::FakePlatform;
using testing::mount_line;

MountEntry mount(std::string path, std::string root, std::string source, std::string device = "8:1") {
  return MountEntry{std::move(path), std::move(root), "ext4", std::move(source), std::move(device), 1};
}

TEST(MountIdentity, NoTwoMountsSpellOneIdentity) {
  FakePlatform platform;
  platform.disk_sequences = {{"/dev/sdb1", "5"}, {"/dev/sdb2", "6"}, {"card", "9"}};
  const struct {
    MountEntry a;
    MountEntry b;
  } differ[] = {
      // the same words, split between fields otherwise
      {mount("/mnt", "/", "x y"), mount("/mnt", "y /", "x")},
      {mount("/mnt/a", "/", "/dev/sdb1"), mount("/mnt/a", "/", "/dev/sdb2")},
      {mount("/mnt/a", "/", "/dev/sdb1", "8:17"), mount("/mnt/a", "/", "/dev/sdb1", "8:18")},
      {mount("/mnt/a", "/", "/dev/sdb1"), mount("/mnt/a", "/photos", "/dev/sdb1")},
      {mount("/mnt/a", "/", "/dev/sdb1"), mount("/mnt/b", "/", "/dev/sdb1")},
  };
  for (const auto& [a, b] : differ) {
    EXPECT_NE(mount_identity(a, platform), mount_identity(b, platform)) << a.source << " " << b.source;
  }
  // Another card in the reader: the same device, source and path, and the disk's new sequence number.
  const MountEntry card = mount("/media/CARD", "/", "/dev/sdb1");
  const std::string before = mount_identity(card, platform);
  platform.disk_sequences["/dev/sdb1"] = "7";
  EXPECT_NE(mount_identity(card, platform), before);
  // Only a device under /dev has a disk to ask about.
  const MountEntry memory = mount("/mnt/card", "/", "card", "0:52");
  const std::string unasked = mount_identity(memory, platform);
  platform.disk_sequences["card"] = "10";
  EXPECT_EQ(mount_identity(memory, platform), unasked);
  EXPECT_TRUE(is_block_device(card));
  EXPECT_FALSE(is_block_device(memory));
}

TEST(MountIdentities, TheTableIsReadAgainOnlyWhenItChanged) {
  FakePlatform platform;
  platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda1");
  MountIdentities identities;
  const std::string root = identities.of(platform, 36);
  EXPECT_FALSE(root.empty());
  EXPECT_EQ(identities.of(platform, 99), "");
  EXPECT_EQ(identities.holding(platform, "/home/x"), root);
  EXPECT_EQ(platform.mount_reads, 1);

  platform.change_mounts("36 25 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "40 36 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                         "41 36 0:50 / /media/stick rw - tmpfs other rw\n");
  EXPECT_EQ(identities.of(platform, 36), root);
  EXPECT_EQ(platform.mount_reads, 2);
  const std::string stick = identities.of(platform, 40);
  const std::string over = identities.of(platform, 41);
  EXPECT_NE(stick, over);
  // the deepest mount on the way, and of two on one path the later, which hides the earlier
  EXPECT_EQ(identities.holding(platform, "/media/stick/DCIM/a.jpg"), over);
  EXPECT_EQ(identities.holding(platform, "/media/stick"), over);
  EXPECT_EQ(identities.holding(platform, "/media/sticky"), root);
  EXPECT_EQ(identities.holding(platform, "/"), root);
  EXPECT_EQ(platform.mount_reads, 2);
}

TEST(FolderIdentity, HoldsTheFolderItsMountAndTheMountsUniqueNumberWhereTheSystemHasOne) {
  testing::TempDir dir;
  const dorvex::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  struct statx facts {};
  ASSERT_EQ(::statx(folder.get(), "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &facts), 0);
  ASSERT_NE(facts.stx_mask & STATX_MNT_ID, 0u);
  FakePlatform platform;
  platform.mountinfo_text = std::to_string(facts.stx_mnt_id) + " 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  MountIdentities mounts;
  const std::string mount = mounts.of(platform, facts.stx_mnt_id);
  const std::string inode = std::to_string(facts.stx_dev_major) + ":" + std::to_string(facts.stx_dev_minor) + ":" +
                            std::to_string(facts.stx_ino);

  // a kernel without the unique number (before 6.8)
  const std::string without = folder_identity(mounts, platform, folder.get());
  EXPECT_TRUE(without.starts_with(inode + " " + mount)) << without;
  EXPECT_EQ(without.find(" u"), std::string::npos) << without;
  platform.unique_mount_id_answer = 123456;
  EXPECT_EQ(folder_identity(mounts, platform, folder.get()), without + " u123456");
}

}  // namespace
}  // namespace qv
