/*
 * Checks fs_info_blocking against a FakePlatform: the exact JSON it builds from the mount table,
 * labels, disk sequences, environment and home folder, and the drive roots it records in the
 * DriveTable passed in.
 */
#include "fsops/drive_information.h"

#include <gtest/gtest.h>

#include "lib/reply.h"
#include "support/fake_platform.h"

namespace qv {
namespace {

using testing::FakePlatform;
using testing::mount_line;

// USERNAME wins over USER even when empty, but a USERNAME that is not valid UTF-8 ("b\xff") falls
// back to USER; with neither set, user is "". Home /media/usb/ann lies under D, so it is reported
// as D with ["ann"].
TEST(FsInfo, ExactJsonForEachUserVariableCase) {
  const std::string drives =
      R"([{"id":"C","root":"/","label":"","kind":"fixed","mount":"3:8:1 0: 7:overlay 1:/ 1:/"},)"
      R"({"id":"D","root":"/media/usb","label":"U\\S","kind":"removable",)"
      R"("mount":"3:8:1 1:4 9:/dev/sdb1 1:/ 10:/media/usb"}])";
  const struct {
    std::optional<std::string> username;
    std::optional<std::string> user;
    std::string expected_user;
  } cases[] = {
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "ann", "ann"},
      {"", "ann", ""},
      {"bob", "ann", "bob"},
      {"b\xff", "ann", "ann"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.mountinfo_text = mount_line("/", "overlay", "overlay") + mount_line("/media/usb", "vfat", "/dev/sdb1");
    platform.labels = {{"/dev/sdb1", "U\\S"}};
    platform.disk_sequences = {{"/dev/sdb1", "4"}};
    platform.home = "/media/usb/ann";
    if (c.username) platform.environment["USERNAME"] = *c.username;
    if (c.user) platform.environment["USER"] = *c.user;
    DriveTable table;
    EXPECT_EQ(json_text(fs_info_blocking(table, platform)),
              R"({"platform":"linux","drives":)" + drives + R"(,"home":{"drive":"D","path":["ann"]},"user":")" +
                  c.expected_user + R"(","sep":"/","version":"2.1.0"})");
    // The listing also fills the table, so D resolves to its root afterwards.
    EXPECT_EQ(table.root_of("D"), "/media/usb");
  }
}

// A relative home, or none at all, lies on no drive, so home is null; the same table serves both
// calls.
TEST(FsInfo, HomeOnNoDriveIsNull) {
  FakePlatform platform;
  platform.home = "relative";
  DriveTable table;
  EXPECT_TRUE(fs_info_blocking(table, platform)["home"].is_null());
  platform.home = std::nullopt;
  EXPECT_TRUE(fs_info_blocking(table, platform)["home"].is_null());
}

}  // namespace
}  // namespace qv
