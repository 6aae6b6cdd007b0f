// The texts and tables of the archive commands: error messages for the page, block labels, entry times and
// the level mapping as it shows in the archives written.
#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "archive/level_table.h"
#include "lib/archive_failure.h"
#include "lib/archive_index.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

using dorvex::ArchiveError;
using dorvex::ArchiveErrorKind;
using dorvex::EngineSpec;
using testing::outcome;

TEST(ArchiveFailure, OneFinalFullStopOrTheKindsOfCancelPasswordAndNothingMatched) {
  const struct {
    ArchiveErrorKind kind;
    std::string message;
    std::string failure;
  } cases[] = {
      {ArchiveErrorKind::cancelled, "Cancelled.", R"({"kind":"cancelled"})"},
      {ArchiveErrorKind::general, "Cannot open '/a': Permission denied (os error 13)",
       R"j({"kind":"archiveFailed","text":"Cannot open '/a': Permission denied (os error 13)."})j"},
      {ArchiveErrorKind::damaged, "Reading archive: unexpected end of archive (file truncated?)",
       "Reading archive: unexpected end of archive (file truncated?)."},
      {ArchiveErrorKind::damaged, "Wait...", "Wait."},
      {ArchiveErrorKind::general, "", R"({"kind":"archiveFailed","text":"."})"},
      {ArchiveErrorKind::general, "...", R"({"kind":"archiveFailed","text":"."})"},
      {ArchiveErrorKind::nothing_matched, "'x' is not in the archive.", R"({"kind":"nothingMatched"})"},
      {ArchiveErrorKind::general, "a. b", R"({"kind":"archiveFailed","text":"a. b."})"},
      {ArchiveErrorKind::wrong_password, "Wrong password, or the archive is damaged / has been tampered with.",
       R"({"kind":"wrongPassword","text":"Wrong password, or the archive is damaged / has been tampered with."})"},
      {ArchiveErrorKind::password_needed, "Two\nlines without a stop",
       R"({"kind":"passwordNeeded","text":"Two\nlines without a stop"})"},
      {ArchiveErrorKind::password_needed, "Ends in three...", R"({"kind":"passwordNeeded","text":"Ends in three..."})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::failure_text(archive_failure(ArchiveError(c.kind, c.message))), c.failure) << c.message;
  }
}

TEST(ArchiveIndexTexts, BlockLabelsAndEntryTimes) {
  EXPECT_EQ(engine_block_label(EngineSpec::zstd(19)), "zstd 19");
  EXPECT_EQ(engine_block_label(EngineSpec::zstd(-5)), "zstd -5");
  EXPECT_EQ(engine_block_label(EngineSpec::lzma2(64u << 20, 3, 0, 2)), "LZMA2, 64 MiB dictionary");
  EXPECT_EQ(engine_block_label(EngineSpec::lzma2((1u << 20) - 1, 3, 0, 2)), "LZMA2, 0 MiB dictionary");
  EXPECT_EQ(engine_block_label(EngineSpec::ppmd(6, (16u << 20) + 5)), "PPMd order 6, 16 MiB");

  EXPECT_EQ(entry_time_ms(1), 1000.0);
  EXPECT_EQ(entry_time_ms(1'700'000'000), 1'700'000'000'000.0);
  EXPECT_EQ(entry_time_ms(0), 0.0);
  EXPECT_EQ(entry_time_ms(std::uint64_t{1} << 63), 0.0);
  EXPECT_EQ(entry_time_ms(std::numeric_limits<std::uint64_t>::max()), 0.0);
}

using ArchiveLevels = testing::ArchiveCommandTest;

// The level picks the body method (header byte 10) and, within it, the zstd level or the engine trial.
TEST_F(ArchiveLevels, LevelsMapToBodyMethodsAndLevelValues) {
  const struct {
    int level;
    std::uint32_t method;  // the header byte
    std::int32_t value;
    std::string listed;  // the index's method for the two single-stream methods
  } cases[] = {
      {0, 0, 0, "store"}, {1, 1, 1, "zstd"},  {2, 1, 3, "zstd"},  {3, 1, 9, "zstd"},
      {4, 1, 15, "zstd"}, {5, 2, 5, ""},      {7, 2, 7, ""},      {255, 2, 255, ""},
  };
  write_file(at("src/a.txt"), std::string(5000, 'a') + "the end\n");
  for (const auto& c : cases) {
    const dorvex::LevelSettings settings = dorvex::level_settings(static_cast<std::uint8_t>(c.level));
    EXPECT_EQ(static_cast<std::uint32_t>(settings.method), c.method) << c.level;
    EXPECT_EQ(settings.level, c.value) << c.level;

    const auto archive = at("level" + std::to_string(c.level) + ".dvx");
    ASSERT_EQ(outcome(create(archive, {at("src")}, c.level)), "null") << c.level;
    EXPECT_EQ(static_cast<std::uint8_t>(read_file(archive).at(10)), c.method) << c.level;
    const Reply listed = index(archive);
    ASSERT_TRUE(listed.ok()) << outcome(listed);
    const std::string method = listed.json()["method"].get<std::string>();
    if (c.method == 2) {
      // One label per block that begins at an entry, as the planner chose them.
      static const std::regex labels(
          R"((zstd -?\d+|LZMA2, \d+ MiB dictionary|PPMd order \d+, \d+ MiB)( \+ (zstd -?\d+|LZMA2, \d+ MiB dictionary|PPMd order \d+, \d+ MiB))*)");
      EXPECT_TRUE(std::regex_match(method, labels)) << c.level << ": " << method;
    } else {
      EXPECT_EQ(method, c.listed) << c.level;
    }
    EXPECT_EQ(text_of(read(archive, "src/a.txt")), std::string(5000, 'a') + "the end\n") << c.level;
  }
}

}  // namespace
}  // namespace qv
