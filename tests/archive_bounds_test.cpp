// A small hostile archive costs no more than its bounds: a listing that would pass its entries, its bytes of
// names or its bytes of reply is refused with its own kind, however few bytes the archive takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/archive_index.h"
#include "support/archive_builder.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

using dorvex::testing::TestEntry;
using testing::outcome;

class ArchiveBounds : public testing::ArchiveCommandTest {};

TEST_F(ArchiveBounds, AListingBeyondItsEntriesNameBytesOrReplyBytesIsRefused) {
  const struct {
    const char* what;
    std::size_t entries;
    std::size_t name_length;
    char fill = 'd';
  } cases[] = {
      {"one entry more than a listing holds", 1'000'001, 7},
      {"names beyond 128 MiB", (128u << 10) / 4 + 1, 4096},
      // 125 MiB of names, within their bound, whose escapes would make a reply of 750 MiB
      {"a reply beyond 256 MiB", 32'000, 4096, '\x01'},
  };
  for (const auto& c : cases) {
    const std::vector<TestEntry> entries(c.entries, TestEntry{std::string(c.name_length, c.fill), std::nullopt});
    dorvex::testing::build_archive(at("hostile.dvx"), entries, {.method = dorvex::BodyMethod::zstd_stream});
    EXPECT_LT(std::filesystem::file_size(at("hostile.dvx")), 1u << 20) << c.what;
    const Reply listed = index(at("hostile.dvx"));
    ASSERT_FALSE(listed.ok()) << c.what;
    EXPECT_EQ(outcome(listed), R"({"kind":"indexTooLarge"})") << c.what;
  }
}

TEST(ArchiveIndexReply, ANameTakesInTheReplyWhatItsJsonTextTakes) {
  std::string every_byte;
  for (int byte = 1; byte < 0x80; ++byte) every_byte.push_back(static_cast<char>(byte));
  for (const std::string& name :
       {std::string(), every_byte, std::string("caf\xC3\xA9 \"q\" \\ \x7F"), std::string(4096, '\x1F')}) {
    EXPECT_EQ(json_string_bytes(name), json_text(Json(name)).size()) << name;
  }
}

}  // namespace
}  // namespace qv
