/*
 * Tests create_archive on small folders. The checks cover the exact bytes at level 0, the status
 * lines and progress counts, the refusals before any file is made, and the warnings for skipped
 * sources. Other tests cover temporary names that are already taken or left by a dead process,
 * cancelling, a source that shrinks, and write errors. WriterTest keeps one scratch folder and
 * console per test, and pack turns a thrown ArchiveError into a return value. Most failure cases
 * then check that the old archive keeps its bytes and that temporary_files finds nothing in the
 * folder.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "base/temporary_name.h"
#include "dorvex/archive_error.h"
#include "dorvex/archive_progress.h"
#include "dorvex/create_archive.h"
#include "support/body_bytes.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

// result_ is set only when create_archive returns, so after a throw it still holds the previous
// successful run's result.
class WriterTest : public ::testing::Test {
 protected:
  // Runs create_archive and returns its error (nothing on success).
  std::optional<ArchiveError> pack(const ArchiveOptions& options, Console& console) {
    try {
      result_ = create_archive(options, console);
    } catch (const ArchiveError& error) {
      return error;
    }
    return std::nullopt;
  }

  ScratchDir dir_;
  FakeConsole console_;
  RunResult result_;
};

// Temporary archives left in a folder: whatever the run, none may stay.
std::vector<std::string> temporary_files(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folder_listing(folder)) {
    // A name counts as temporary when temporary_owner recognises its last component.
    if (temporary_owner(fs::path(name).filename().string())) found.push_back(name);
  }
  return found;
}

// The ASSERT returns only from this helper, so a caller's loop goes on with its next case.
void expect_error(const std::optional<ArchiveError>& error, ArchiveErrorKind kind, const std::string& message) {
  ASSERT_TRUE(error.has_value()) << message;
  EXPECT_EQ(error->kind(), kind);
  EXPECT_EQ(error->message(), message);
}

// Both times are fixed at 1700000000 so that the expected bytes do not depend on the clock.
TEST_F(WriterTest, LevelZeroWorkedExampleByteForByte) {
  dir_.write("docs/a.txt", "abc");
  set_mtime(dir_ / "docs/a.txt", 1700000000);
  set_mtime(dir_ / "docs", 1700000000);
  ASSERT_FALSE(pack(pack_options(dir_ / "x.dvx", {dir_ / "docs"}, 0), console_));
  const std::vector<std::uint8_t> expected = {
      0x89, 0x44, 0x56, 0x58, 0x0D, 0x0A, 0x1A, 0x0A, 0x03, 0x00, 0x00, 0x00,                    // header
      0x02, 0x04, 0x00, 0x64, 0x6F, 0x63, 0x73, 0x00, 0xF1, 0x53, 0x65, 0x00, 0x00, 0x00, 0x00,  // docs
      0xED, 0x01, 0x00, 0x00,                                                                    //
      0x01, 0x0A, 0x00, 0x64, 0x6F, 0x63, 0x73, 0x2F, 0x61, 0x2E, 0x74, 0x78, 0x74,              // docs/a.txt
      0x00, 0xF1, 0x53, 0x65, 0x00, 0x00, 0x00, 0x00, 0xA4, 0x01, 0x00, 0x00,                    //
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0xC2, 0x41, 0x24, 0x35,  //
      0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};                                     // end
  EXPECT_EQ(read_file_bytes(dir_ / "x.dvx"), expected);
  EXPECT_TRUE(result_.warnings.empty());
}

// quiet is set to false so the "Adding" lines and the summary are printed. The summary counts the
// folder and both files as 3 entries, and 3 B of input. 117 B of output gives 117 / 3 × 100 =
// 3900.0%.
TEST_F(WriterTest, StatusLinesProgressAndSummary) {
  dir_.write("docs/a.txt", "abc");
  dir_.write("docs/b.txt", "");
  ArchiveOptions options = pack_options(dir_ / "x.dvx", {dir_ / "docs"}, 0);
  options.quiet = false;
  ASSERT_FALSE(pack(options, console_));
  const std::string& out = console_.output_text;
  EXPECT_TRUE(out.starts_with("Adding    docs/\nAdding    docs/a.txt\nAdding    docs/b.txt\n\nDone. 3 entries, 3 B -> 117 B (3900.0%), "))
      << out;
  // Only the end of the line after the ratio is checked, since it varies from run to run.
  EXPECT_TRUE(out.ends_with("s\n")) << out;
  // pack_options gives the options a progress object. After the run it shows all 3 entries and
  // both files done, with phase at 3.
  const ArchiveProgress& progress = *options.progress;
  EXPECT_EQ(progress.total, 3u);
  EXPECT_EQ(progress.done, 3u);
  EXPECT_EQ(progress.files_total, 2u);
  EXPECT_EQ(progress.files_done, 2u);
  EXPECT_EQ(progress.phase, 3);
}

// Each refused target must leave no temporary file, and the existing archive must keep its bytes.
TEST_F(WriterTest, TargetChecksRefuseBeforeAnyFileIsMade) {
  dir_.write("src/a.txt", "abc");
  dir_.write("old.dvx", "old archive");
  dir_.make_folder("folder.dvx");
  const std::string old = (dir_ / "old.dvx").string();
  const std::string exists = "Archive '" + old +
                             "' already exists. Adding to an existing archive is not supported;\nuse -o+ to overwrite "
                             "it, or choose another name.";
  // The missing parent folder and the folder are refused even though the overwrite mode is
  // replace.
  const struct {
    std::string target;
    ArchiveOverwrite overwrite;
    std::string message;
  } cases[] = {
      {(dir_ / "nowhere/x.dvx").string(), ArchiveOverwrite::replace,
       "Cannot create '" + (dir_ / "nowhere/x.dvx").string() + "': the folder '" + (dir_ / "nowhere").string() +
           "' does not exist."},
      {(dir_ / "folder.dvx").string(), ArchiveOverwrite::replace,
       "'" + (dir_ / "folder.dvx").string() + "' is a folder, not an archive file."},
      {old, ArchiveOverwrite::refuse, exists},
      {old, ArchiveOverwrite::ask, exists},  // the console is no terminal: no answer
  };
  for (const auto& c : cases) {
    ArchiveOptions options = pack_options(c.target, {dir_ / "src"}, 1);
    options.archive_overwrite = c.overwrite;
    expect_error(pack(options, console_), ArchiveErrorKind::general, c.message);
    EXPECT_EQ(temporary_files(dir_.path()), std::vector<std::string>{}) << c.target;
  }
  EXPECT_EQ(read_file_bytes(old), bytes_of("old archive"));

  // On a terminal, the answer "n" gives the same refusal as refuse, after the prompt is written to
  // the error stream.
  FakeConsole terminal;
  terminal.terminal = true;
  terminal.input_lines = {"n\n"};
  ArchiveOptions options = pack_options(old, {dir_ / "src"}, 1);
  options.archive_overwrite = ArchiveOverwrite::ask;
  expect_error(pack(options, terminal), ArchiveErrorKind::general, exists);
  EXPECT_EQ(terminal.error_text, "Archive '" + old + "' already exists. Overwrite it? [Y]es, [N]o, [A]ll, [S]kip all: ");
  terminal.input_lines = {"a\n"};
  // The same options are reused; the answer "a" lets the old archive be replaced by the new one.
  ASSERT_FALSE(pack(options, terminal));
  EXPECT_EQ(list_archive(old).size(), 2u);  // src and src/a.txt
}

// The pattern lies in the scratch folder and matches nothing. The walk's warning is printed before
// the nothing_matched error ends the run.
TEST_F(WriterTest, NothingToAddAfterTheWalkWarnings) {
  const std::string pattern = (dir_ / "*.none").string();
  ArchiveOptions options = pack_options(dir_ / "x.dvx", {}, 1);
  options.names = {pattern};
  expect_error(pack(options, console_), ArchiveErrorKind::nothing_matched,
               "No files to add: nothing matched the given names.");
  EXPECT_EQ(console_.error_text, "WARNING: No files match '" + pattern + "'\n");
  EXPECT_EQ(temporary_files(dir_.path()), std::vector<std::string>{});
}

TEST_F(WriterTest, AFileUnderTheTemporaryNameNeitherBlocksNorIsTouched) {
  dir_.write("src/a.txt", "abc");
  // The name a run of this process would take first, held by another of its runs, and the user's own file.
  const std::string taken = fs::path(temporary_path((dir_ / "x.dvx").string(), "a0")).filename().string();
  dir_.write(taken, "another run's archive");
  dir_.write("x.dvx.tmp", "the user's own file");
  ASSERT_FALSE(pack(pack_options(dir_ / "x.dvx", {dir_ / "src"}, 1), console_));
  EXPECT_EQ(list_archive(dir_ / "x.dvx").size(), 2u);
  const std::vector<std::uint8_t> kept = read_file_bytes(dir_ / taken);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "another run's archive");
  // The listing shows both planted files unchanged beside the new archive and no temporary file of
  // this run.
  EXPECT_EQ(folder_listing(dir_.path()), (std::vector<std::string>{taken, "src", "src/a.txt", "x.dvx", "x.dvx.tmp"}));
}

// Another user who can write into the folder and knows this process's id and start cannot keep an archive from
// being made by taking the names of its temporary file beforehand.
TEST_F(WriterTest, TemporaryNamesCannotBeTakenBeforehand) {
  dir_.write("src/a.txt", "abc");
  // Places files under 101 names, "a0" to "a100", and the run must still succeed.
  for (int i = 0; i <= 100; ++i) {
    dir_.write(fs::path(temporary_path((dir_ / "x.dvx").string(), "a" + std::to_string(i))).filename().string(),
               "squatted");
  }
  ASSERT_FALSE(pack(pack_options(dir_ / "x.dvx", {dir_ / "src"}, 1), console_));
  EXPECT_EQ(list_archive(dir_ / "x.dvx").size(), 2u);
}

TEST_F(WriterTest, AnArchiveOfADeadProcessIsRemovedWhenTheFolderIsWrittenTo) {
  dir_.write("src/a.txt", "abc");
  // The child exits at once with _exit, skipping the handlers and stream flushes it shares with
  // the test process; waitpid reaps it, so its id names a process that is gone.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  char leftover[64];
  // A leftover named after this process's host value and the dead child's id, both in hex.
  std::snprintf(leftover, sizeof leftover, ".x.dvx.tbrx-part-%x-%x-1-a0", this_process().host,
                static_cast<unsigned>(child));
  dir_.write(leftover, "a killed run's archive");
  // Writing another archive, y.dvx, into the same folder is enough to remove the leftover.
  ASSERT_FALSE(pack(pack_options(dir_ / "y.dvx", {dir_ / "src"}, 1), console_));
  EXPECT_EQ(folder_listing(dir_.path()), (std::vector<std::string>{"src", "src/a.txt", "y.dvx"}));
}

TEST_F(WriterTest, ReplacesAnOlderArchiveAndLeavesItselfOut) {
  dir_.write("src/a.txt", "abc");
  // The second run finds the first archive inside its own source folder and replaces it, and the
  // new index has only src and src/a.txt.
  ASSERT_FALSE(pack(pack_options(dir_ / "src/x.dvx", {dir_ / "src"}, 2), console_));
  ASSERT_FALSE(pack(pack_options(dir_ / "src/x.dvx", {dir_ / "src"}, 2), console_));
  const std::vector<IndexEntry> index = list_archive(dir_ / "src/x.dvx");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[1].name, "src/a.txt");
  EXPECT_EQ(folder_listing(dir_ / "src"), (std::vector<std::string>{"a.txt", "x.dvx"}));
}

TEST_F(WriterTest, SkippedSourcesAreWarnedAndReturned) {
  dir_.write("src/a.txt", "abc");
  dir_.write("src/b.txt", "bbb");
  dir_.write("src/c.txt", "ccc");
  fs::create_symlink("/etc/hostname", dir_ / "src/link");
  // b.txt vanishes after the walk, when a.txt has been written.
  HookConsole console([&](std::string_view line) {
    if (line == "Adding    src/a.txt\n") fs::remove(dir_ / "src/b.txt");
  });
  ArchiveOptions options = pack_options(dir_ / "x.dvx", {dir_ / "src", dir_ / "missing"}, 0);
  options.quiet = false;
  ASSERT_FALSE(pack(options, console));
  const std::string b = (dir_ / "src/b.txt").string();
  // The two walk warnings come first, in source order, and the failed open comes last.
  EXPECT_EQ(result_.texts(), (std::vector<std::string>{
                                 "Skipping symbolic link '" + (dir_ / "src/link").string() + "'",
                                 "Cannot find '" + (dir_ / "missing").string() + "'",
                                 "Cannot open '" + b + "': No such file or directory (os error 2) - skipped",
                             }));
  // Each warning returned is also printed, prefixed with "WARNING: ", in the same order.
  EXPECT_EQ(console.inner.error_text, "WARNING: " + result_.warnings[0].text + "\nWARNING: " +
                                          result_.warnings[1].text + "\nWARNING: " + result_.warnings[2].text + "\n");
  const std::vector<std::uint8_t> bytes = read_file_bytes(dir_ / "x.dvx");
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 8, bytes.end()),
            (std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));  // the end record counts src, a.txt, c.txt
}

TEST_F(WriterTest, CancelLeavesNoTemporaryFileAndTheOldArchive) {
  dir_.write("src/a.txt", "abc");
  write_file_bytes(dir_ / "src/b.bin", noise(600000));
  dir_.write("x.dvx", "old archive");
  // One case runs with no compression, one with zstd and one with level 5, each over the old
  // archive.
  for (const std::uint8_t level : {0, 1, 5}) {
    ArchiveOptions options = pack_options(dir_ / "x.dvx", {dir_ / "src"}, level);
    // The cancel comes after the first entry, whichever the plan puts first.
    HookConsole console([&control = options.progress->control()](std::string_view line) {
      if (line.starts_with("Adding")) control.cancel();
    });
    options.quiet = false;
    expect_error(pack(options, console), ArchiveErrorKind::cancelled, "Cancelled.");
    // The old archive keeps its bytes and no temporary file stays, at each level.
    EXPECT_EQ(read_file_bytes(dir_ / "x.dvx"), bytes_of("old archive")) << int(level);
    EXPECT_EQ(temporary_files(dir_.path()), std::vector<std::string>{}) << int(level);
  }
}

TEST_F(WriterTest, ASourceThatShrinksWhilePackedEndsTheRun) {
  // sysfs files claim 4096 bytes and deliver a few: a source that comes up short of the size it had when opened.
  const fs::path source = "/sys/devices/system/cpu/online";
  struct stat info {};
  // The test is skipped unless the file exists and reports exactly 4096 bytes.
  if (::stat(source.c_str(), &info) != 0 || info.st_size != 4096) GTEST_SKIP() << "no sysfs file to read";
  dir_.write("x.dvx", "old archive");
  // The error names the source and says no archive was created; the old one must stay as it was.
  expect_error(pack(pack_options(dir_ / "x.dvx", {source}, 1), console_), ArchiveErrorKind::general,
               "'" + source.string() + "' became shorter while it was being archived; aborting (archive not created).");
  EXPECT_EQ(read_file_bytes(dir_ / "x.dvx"), bytes_of("old archive"));
  EXPECT_EQ(temporary_files(dir_.path()), std::vector<std::string>{});
}

TEST_F(WriterTest, WriteErrorsLeaveNothingBehind) {
  dir_.make_folder("src");
  write_file_bytes(dir_ / "src/noise.bin", noise(400000));
  dir_.write("x.dvx", "old archive");
  const struct {
    std::uint8_t level;
    std::uint64_t limit;
    std::string message;
  } cases[] = {
      // the plain data overflow the output buffer while the entry is written
      {0, 100000, "Write error: File too large (os error 27)"},
      // a zstd body stays in the buffer until the archive is finished
      {1, 100000, "Cannot finish archive: File too large (os error 27)"},
  };
  for (const auto& c : cases) {
    const ArchiveOptions options = pack_options(dir_ / "x.dvx", {dir_ / "src"}, c.level);
    // The lambda returns the error's message, or an empty string when the run succeeds, so a run
    // that does not fail also fails the comparison.
    const std::string text = with_file_size_limit(c.limit, [&] {
      FakeConsole console;
      try {
        create_archive(options, console);
      } catch (const ArchiveError& error) {
        return error.message();
      }
      return std::string();
    });
    EXPECT_EQ(text, c.message) << int(c.level);
    EXPECT_EQ(read_file_bytes(dir_ / "x.dvx"), bytes_of("old archive"));
    // After either failure, only the source and the old archive remain in the folder.
    EXPECT_EQ(folder_listing(dir_.path()), (std::vector<std::string>{"src", "src/noise.bin", "x.dvx"}));
  }
}

}  // namespace
}  // namespace dorvex
