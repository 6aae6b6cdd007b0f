// A small hostile archive costs no more than its bounds: a listing that would pass its entries, its bytes of
// names or its bytes of reply, or a read of more of an entry than the page may hold, is refused with its own
// kind, however few bytes the archive takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <qv_contract/core_limits.h>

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

// The process's resident memory, and its peak since the last reset, in bytes.
std::uint64_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// An entry beyond what the page may hold, in an archive of a few KiB: one read of all of it is refused before
// anything of it is restored, while a read of its head goes on as ever, and the core's memory stays as it was.
TEST_F(ArchiveBounds, AReadOfMoreOfAnEntryThanThePageMayHoldIsRefused) {
  write_file(at("zeros/huge.bin"), "");
  std::filesystem::resize_file(at("zeros/huge.bin"), kHeldFileBytes + 1);
  ASSERT_EQ(outcome(create(at("zeros.dvx"), {at("zeros")}, 2)), "null");
  EXPECT_LT(std::filesystem::file_size(at("zeros.dvx")), 1u << 20);
  std::filesystem::remove(at("zeros/huge.bin"));

  const std::string refused = R"({"kind":"tooLargeToHold","name":"zeros/huge.bin","size":)" +
                              std::to_string(kHeldFileBytes + 1) + R"(,"limit":)" + std::to_string(kHeldFileBytes) + "}";
  const struct {
    Json limit;
    std::string answer;
  } cases[] = {
      {nullptr, refused},
      {kHeldFileBytes + 1, refused},
      {16, std::string(16, '\0')},
  };
  // A large answer is told by its size: printed whole it would take the memory the test is about.
  const auto shown = [](const Reply& reply) {
    if (!reply.ok() || !reply.is_bytes()) return outcome(reply);
    const auto& bytes = reply.data();
    return bytes.size() <= 64 ? std::string(bytes.begin(), bytes.end()) : std::to_string(bytes.size()) + " bytes";
  };
  for (const auto& c : cases) {
    const std::uint64_t before = status_bytes("VmRSS");
    reset_peak_memory();
    EXPECT_EQ(shown(read(at("zeros.dvx"), "zeros/huge.bin", c.limit)), c.answer) << c.limit;
    EXPECT_LT(status_bytes("VmHWM"), before + (64u << 20)) << c.limit;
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
