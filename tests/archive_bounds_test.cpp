// A small hostile archive costs no more than its bounds: a listing that would pass its entries or its bytes of
// names is refused with its own kind, however few bytes the archive takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

using dorvex::testing::TestEntry;
using testing::outcome;

class ArchiveBounds : public testing::ArchiveCommandTest {};

TEST_F(ArchiveBounds, AListingBeyondItsEntriesOrNameBytesIsRefused) {
  const struct {
    const char* what;
    std::size_t entries;
    std::size_t name_length;
  } cases[] = {
      {"one entry more than a listing holds", 1'000'001, 7},
      {"names beyond 128 MiB", (128u << 10) / 4 + 1, 4096},
  };
  for (const auto& c : cases) {
    const std::vector<TestEntry> entries(c.entries, TestEntry{std::string(c.name_length, 'd'), std::nullopt});
    dorvex::testing::build_archive(at("hostile.dvx"), entries, {.method = dorvex::BodyMethod::zstd_stream});
    EXPECT_LT(std::filesystem::file_size(at("hostile.dvx")), 1u << 20) << c.what;
    const Reply listed = index(at("hostile.dvx"));
    ASSERT_FALSE(listed.ok()) << c.what;
    EXPECT_EQ(outcome(listed), R"({"kind":"indexTooLarge"})") << c.what;
  }
}

}  // namespace
}  // namespace qv
