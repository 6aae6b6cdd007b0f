// The texts and tables of the archive commands: error messages for the page, block labels, entry times and
// the level mapping as it shows in the archives written.
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <regex>

#include "dorvex/archive_options.h"
#include "lib/archive_failure.h"
#include "lib/archive_index.h"
#include "support/archive_command_test.h"

namespace qv {
namespace {

using dorvex::ArchiveError;
using dorvex::ArchiveErrorKind;
using Engine = dorvex::BlockCompression::Engine;
using testing::outcome;

// The page is told an archiver error by its facts, never by the archiver's sentence.
TEST(ArchiveFailure, EachErrorByItsKindAndFacts) {
  using dorvex::ArchiveErrorFacts;
  using dorvex::ArchiveSubject;
  // `stopped` is damaged at entry d/a with a content mismatch. The copies below inherit its kind
  // and entry and differ only in their stop record, which is why d/a is the entry in each of their
  // expected texts.
  dorvex::ArchiveError stopped(ArchiveErrorKind::damaged, "CRC mismatch in 'd/a': the archive is damaged.",
                               ArchiveErrorFacts::at_entry("d/a", ArchiveSubject::content_mismatch));
  // Builds the stop record from the count of files not written, the first of their names, and
  // whether the count is complete. The expected texts show counted=true as unpackStopped and
  // counted=false as unpackStoppedUnread.
  const auto stop = [](std::uint64_t not_written, std::vector<std::string> names, bool counted) {
    dorvex::ExtractionStop made;
    made.not_written = not_written;
    made.first_names = std::move(names);
    made.counted = counted;
    return made;
  };
  // Seven files are not written but only five names are given, so the expected text lists the five
  // and then "…". In `unread` the count of 2 equals its two names, so no "…" follows.
  stopped.facts().stop = stop(7, {"d/a", "d/b", "d/c", "d/e", "d/f"}, true);
  dorvex::ArchiveError unread = stopped;
  unread.facts().stop = stop(2, {"d/a", "d/b"}, false);
  dorvex::ArchiveError nothing_left = stopped;
  // With no file left unwritten, the stop adds nothing and the case reads as a plain entryDamaged
  // at d/a.
  nothing_left.facts().stop = stop(0, {}, false);
  // files written before damage that may have changed their names: the damage comes with where they lie
  dorvex::ArchiveError unread_after_files = unread;
  // A nonzero written_in_doubt wraps the whole error in unpackedBeforeDamage: count 6 with five
  // names plus "…", and the unread stop moves inside as its reason.
  unread_after_files.facts().stop->written_in_doubt = 6;
  unread_after_files.facts().stop->names_in_doubt = {"a", "b", "c", "d", "e"};
  // This error carries no entry, so the reason nested in unpackedBeforeDamage is the bare
  // archiveDamaged.
  dorvex::ArchiveError at_the_end(ArchiveErrorKind::damaged, "Verifying end of archive: checksum wrong");
  at_the_end.facts().stop = stop(0, {}, false);
  at_the_end.facts().stop->written_in_doubt = 1;
  at_the_end.facts().stop->names_in_doubt = {"x/y"};
  // Each case pairs an error with the exact JSON that archive_failure must give. damaged and
  // damaged_after_password both yield archiveDamaged with different sentences, and the
  // "Two\nlines" sentence leaves no trace, so the what() text never reaches the output.
  const struct {
    ArchiveError error;
    std::string failure;
  } cases[] = {
      {ArchiveError(ArchiveErrorKind::cancelled, "Cancelled."), R"({"kind":"cancelled"})"},
      {ArchiveError(ArchiveErrorKind::nothing_matched, "'x' is not in the archive."), R"({"kind":"nothingMatched"})"},
      {ArchiveError(ArchiveErrorKind::wrong_password, "Wrong password."), R"({"kind":"wrongPassword"})"},
      {ArchiveError(ArchiveErrorKind::password_needed, "Two\nlines"), R"({"kind":"passwordNeeded"})"},
      {ArchiveError(ArchiveErrorKind::damaged, "Reading archive: unexpected end of archive (file truncated?)"),
       R"({"kind":"archiveDamaged"})"},
      {ArchiveError(ArchiveErrorKind::damaged_after_password, "Archive is damaged."), R"({"kind":"archiveDamaged"})"},
      {ArchiveError(ArchiveErrorKind::damaged, "lzma data error",
                    ArchiveErrorFacts::at_entry("a/b", ArchiveSubject::none)),
       R"({"kind":"entryDamaged","entry":"a/b"})"},
      {stopped, R"({"kind":"unpackStopped","entry":"d/a","count":7,"names":["d/a","d/b","d/c","d/e","d/f","…"]})"},
      {unread, R"({"kind":"unpackStoppedUnread","entry":"d/a","count":2,"names":["d/a","d/b"]})"},
      {nothing_left, R"({"kind":"entryDamaged","entry":"d/a"})"},
      {unread_after_files,
       R"({"kind":"unpackedBeforeDamage","count":6,"names":["a","b","c","d","e","…"],)"
       R"("reason":{"kind":"unpackStoppedUnread","entry":"d/a","count":2,"names":["d/a","d/b"]}})"},
      {at_the_end, R"({"kind":"unpackedBeforeDamage","count":1,"names":["x/y"],"reason":{"kind":"archiveDamaged"}})"},
      {ArchiveError(ArchiveErrorKind::damaged, "'x' is not a .dvx archive.",
                    ArchiveErrorFacts::about(ArchiveSubject::not_an_archive)),
       R"({"kind":"notAnArchive"})"},
      {ArchiveError(ArchiveErrorKind::general, "Unsupported archive version 9.",
                    ArchiveErrorFacts::about(ArchiveSubject::too_new)),
       R"({"kind":"archiveTooNew"})"},
      {ArchiveError(ArchiveErrorKind::general, "Destination '/d' is not a folder.",
                    ArchiveErrorFacts::about(ArchiveSubject::destination_is_file, "/d")),
       R"({"kind":"itemIsFile","name":"/d"})"},
      {ArchiveError(ArchiveErrorKind::general, "'/a.dvx' is a folder.",
                    ArchiveErrorFacts::about(ArchiveSubject::target_is_folder)),
       R"({"kind":"isFolder"})"},
      {ArchiveError(ArchiveErrorKind::general, "Archive exists.",
                    ArchiveErrorFacts::about(ArchiveSubject::target_exists)),
       R"({"kind":"exists"})"},
      {ArchiveError(ArchiveErrorKind::general, "'/s\xFF' changed.",
                    ArchiveErrorFacts::about(ArchiveSubject::changed_while_packed, "/s\xFF")),
       // the byte that is not UTF-8 travels escaped, as every name does
       "{\"kind\":\"changedWhilePacked\",\"name\":\"/s\xF4\x8F\xBF\xBF\"}"},
      {ArchiveError(ArchiveErrorKind::general, "key derivation failed: memory",
                    ArchiveErrorFacts::about(ArchiveSubject::key_derivation)),
       R"({"kind":"keyDerivationFailed"})"},
      {ArchiveError(ArchiveErrorKind::general, "Write error: No space left on device (os error 28)",
                    ArchiveErrorFacts::system(ENOSPC)),
       R"({"kind":"diskFull"})"},
      {ArchiveError(ArchiveErrorKind::general, "Read error on '/s': Input/output error",
                    ArchiveErrorFacts::system(EIO, "/s")),
       R"({"kind":"cannotReadItem","name":"/s","reason":{"kind":"ioError"}})"},
      {ArchiveError(ArchiveErrorKind::general, "Cannot start compressor: out of memory"),
       R"({"kind":"archiveFailed"})"},
  };
  // The archiver's sentence is printed only when a case fails, to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(testing::failure_text(archive_failure(c.error)), c.failure) << c.error.what();
}

// Each item an archive run skipped is a problem of the job, with the item and, where there is one, the reason.
TEST(ArchiveFailure, EachWarningByItsKindAndItem) {
  using dorvex::WarningKind;
  // A warning is given as kind, item, errno and a string that is empty here; an optional fifth
  // value is a count. name_too_long with a count of 7 becomes nameTooLongFolderSkipped. EACCES,
  // EROFS and EISDIR map to named reasons, while EHOSTDOWN, which has none, falls back to
  // systemError with its symbolic name.
  const struct {
    dorvex::Warning warning;
    std::string failure;
  } cases[] = {
      {{WarningKind::link_skipped, "/s/l", 0, ""}, R"({"kind":"linkSkipped","name":"/s/l"})"},
      {{WarningKind::special_skipped, "/s/fifo", 0, ""}, R"({"kind":"specialSkipped","name":"/s/fifo"})"},
      {{WarningKind::cannot_read, "/s/f", EACCES, ""},
       R"({"kind":"cannotReadItem","name":"/s/f","reason":{"kind":"accessDenied"}})"},
      {{WarningKind::name_too_long, "/s/n", 0, ""}, R"({"kind":"nameTooLongSkipped","name":"/s/n"})"},
      {{WarningKind::name_too_long, "/s/d", 0, "", 7}, R"({"kind":"nameTooLongFolderSkipped","name":"/s/d","count":7})"},
      {{WarningKind::not_found, "/s/*.x", 0, ""}, R"({"kind":"sourceNotFound","name":"/s/*.x"})"},
      {{WarningKind::no_name, "/", 0, ""}, R"({"kind":"noEntryName","name":"/"})"},
      {{WarningKind::unsafe_name, "../x", 0, ""}, R"({"kind":"unsafeEntry","name":"../x"})"},
      {{WarningKind::link_on_path, "a/b", 0, ""}, R"({"kind":"linkOnPath","name":"a/b"})"},
      {{WarningKind::cannot_write, "a/b", EROFS, ""},
       R"({"kind":"cannotWriteItem","name":"a/b","reason":{"kind":"readOnly"}})"},
      {{WarningKind::cannot_write, "a/b", EISDIR, ""},
       R"({"kind":"cannotWriteItem","name":"a/b","reason":{"kind":"folderInTheWay"}})"},
      {{WarningKind::cannot_write, "a/b", EHOSTDOWN, ""},
       R"({"kind":"cannotWriteItem","name":"a/b","reason":{"kind":"systemError","error":"EHOSTDOWN"}})"},
      {{WarningKind::exists_skipped, "a/b", 0, ""}, R"({"kind":"existsSkipped","name":"a/b"})"},
      {{WarningKind::not_in_archive, "a/c", 0, ""}, R"({"kind":"notInArchive","name":"a/c"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::failure_text(warning_failure(c.warning)), c.failure) << c.failure;
}

// A zstd label prints its level signed. LZMA2 shows its dictionary in whole MiB rounded down, so
// (1 << 20) - 1 bytes shows as 0 MiB. PPMd takes its order from the fourth field and its memory
// from the third, so 16 MiB + 5 bytes shows as 16 MiB.
TEST(ArchiveIndexTexts, BlockLabelsAndEntryTimes) {
  EXPECT_EQ(engine_block_label({Engine::zstd, 19, 0, 0}), "zstd 19");
  EXPECT_EQ(engine_block_label({Engine::zstd, -5, 0, 0}), "zstd -5");
  EXPECT_EQ(engine_block_label({Engine::lzma2, 0, 64u << 20, 0}), "LZMA2, 64 MiB dictionary");
  EXPECT_EQ(engine_block_label({Engine::lzma2, 0, (1u << 20) - 1, 0}), "LZMA2, 0 MiB dictionary");
  EXPECT_EQ(engine_block_label({Engine::ppmd, 0, (16u << 20) + 5, 6}), "PPMd order 6, 16 MiB");

  // Seconds become milliseconds: 1 gives 1000 and 1.7e9 gives 1.7e12. Inputs of 2^63 and above
  // give 0, the same result as 0 itself.
  EXPECT_EQ(entry_time_ms(1), 1000.0);
  EXPECT_EQ(entry_time_ms(1'700'000'000), 1'700'000'000'000.0);
  EXPECT_EQ(entry_time_ms(0), 0.0);
  EXPECT_EQ(entry_time_ms(std::uint64_t{1} << 63), 0.0);
  EXPECT_EQ(entry_time_ms(std::numeric_limits<std::uint64_t>::max()), 0.0);
}

using ArchiveLevels = testing::ArchiveCommandTest;

// The level picks the body method (header byte 10) and, within it, the zstd level or the engine trial.
TEST_F(ArchiveLevels, LevelsMapToBodyMethodsAndLevelValues) {
  // Levels 1 to 4 pick method 1 (zstd) with levels 1, 3, 9 and 15. Level 5 and above pick method 2
  // and pass the level through unchanged, up to 255. Level 0 stores.
  const struct {
    int level;
    std::uint32_t method;  // the header byte
    std::int32_t value;
    std::string listed;  // the index's method for the two single-stream methods
  } cases[] = {
      {0, 0, 0, "store"}, {1, 1, 1, "zstd"},  {2, 1, 3, "zstd"},  {3, 1, 9, "zstd"},
      {4, 1, 15, "zstd"}, {5, 2, 5, ""},      {7, 2, 7, ""},      {255, 2, 255, ""},
  };
  // 5000 repeated bytes compress well, and the distinct tail makes a truncated or shifted
  // read-back fail the final comparison.
  write_file(at("src/a.txt"), std::string(5000, 'a') + "the end\n");
  for (const auto& c : cases) {
    // The mapping is checked twice for each level: once directly through level_settings, and once
    // in the header of an archive actually written at that level.
    const dorvex::LevelSettings settings = dorvex::level_settings(static_cast<std::uint8_t>(c.level));
    EXPECT_EQ(static_cast<std::uint32_t>(settings.method), c.method) << c.level;
    EXPECT_EQ(settings.level, c.value) << c.level;

    const auto archive = at("level" + std::to_string(c.level) + ".dvx");
    ASSERT_EQ(outcome(create(archive, {at("src")}, c.level)), "null") << c.level;
    // at() throws instead of reading past the end if the archive is shorter than 11 bytes.
    EXPECT_EQ(static_cast<std::uint8_t>(read_file(archive).at(10)), c.method) << c.level;
    const Reply listed = index(archive);
    ASSERT_TRUE(listed.ok()) << outcome(listed);
    const std::string method = listed.json()["method"].get<std::string>();
    // For method 2, the index reports the label of each block joined by " + ", in the formats
    // engine_block_label produces. The planner's choice is not fixed, so only the shape of the
    // text is matched.
    if (c.method == 2) {
      // One label per block that begins at an entry, as the planner chose them.
      static const std::regex labels(
          R"((zstd -?\d+|LZMA2, \d+ MiB dictionary|PPMd order \d+, \d+ MiB)( \+ (zstd -?\d+|LZMA2, \d+ MiB dictionary|PPMd order \d+, \d+ MiB))*)");
      EXPECT_TRUE(std::regex_match(method, labels)) << c.level << ": " << method;
    } else {
      EXPECT_EQ(method, c.listed) << c.level;
    }
    // Each level must read back the exact content, including level 0, which stores.
    EXPECT_EQ(text_of(read(archive, "src/a.txt")), std::string(5000, 'a') + "the end\n") << c.level;
  }
}

}  // namespace
}  // namespace qv
