#include "fsops/kept_copy_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/temporary_name.h"

namespace qv {
namespace {

std::string last_component(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TEST(KeptCopyName, HiddenBesideItsFileAndNeverTakenForATemporaryFile) {
  EXPECT_EQ(kept_copy_beside("/a/b/report.txt", "k1f00"), "/a/b/.report.txt.tbrx-old-k1f00");
  EXPECT_EQ(kept_copy_beside("report.txt", "k1f00"), ".report.txt.tbrx-old-k1f00");
  // the tidying up after dead processes removes temporary files only; a kept copy may be all that is left
  EXPECT_FALSE(dorvex::temporary_owner(last_component(kept_copy_beside("/a/report.txt", "k1f00"))));
}

TEST(KeptCopyName, ALongNameIsCutToOneNameAndStaysApartFromItsNeighbours) {
  const std::string shared(250, 'n');
  const std::string one = kept_copy_beside("/a/" + shared + "one", "k1f00");
  const std::string other = kept_copy_beside("/a/" + shared + "two", "k1f00");
  EXPECT_LE(last_component(one).size(), dorvex::kLongestName);
  EXPECT_TRUE(one.starts_with("/a/.nnn"));
  EXPECT_TRUE(one.ends_with(".tbrx-old-k1f00"));
  EXPECT_NE(one, other);
}

}  // namespace
}  // namespace qv
