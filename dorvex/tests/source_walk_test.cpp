/*
 * Tests how command-line sources become archive entries. The sources are plain paths or wildcard
 * patterns, and each entry is named by one of three NameModes. Folders are walked depth first with
 * children in byte order, keeping mode and clamped mtime. Links, FIFOs, exclusions and the archive
 * itself are skipped, and each warning is printed to the console. InFolder makes relative sources
 * resolve against a scratch folder. collect runs collect_source_entries through a WarningLog on a
 * fake console and checks that every logged text was printed as a "WARNING:" line.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/entry_name.h"
#include "archive/folder_walk.h"
#include "archive/source_collection.h"
#include "support/fake_console.h"
#include "support/scratch_dir.h"
#include "util/check_no_symlinks.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;
using testing::FakeConsole;
using testing::ScratchDir;

constexpr NameMode kWhole = NameMode::whole_path;
constexpr NameMode kLast = NameMode::last_component;
constexpr NameMode kLastOfFiles = NameMode::last_component_of_files;

// Runs code with the scratch folder as the current folder, so sources can be given as relative paths.
class InFolder {
 public:
  // Saves the current folder before changing it; the destructor restores it, so later tests do not
  // run inside a scratch folder that is gone.
  explicit InFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

std::vector<std::string> entry_names(const std::vector<SourceEntry>& entries) {
  std::vector<std::string> names;
  // Folders get a trailing slash so one string list shows both names and kinds.
  for (const SourceEntry& entry : entries) names.push_back(entry.name + (entry.is_dir ? "/" : ""));
  return names;
}

struct Collected {
  std::vector<std::string> names;
  std::vector<std::string> warnings;
};

Collected collect(const std::vector<std::string>& sources, NameMode name_mode,
                  const std::vector<std::string>& exclude = {}, std::optional<fs::path> self = std::nullopt) {
  FakeConsole console;
  WarningLog log(console);
  const auto entries = collect_source_entries(sources, exclude, name_mode, self, log);
  std::string printed;
  for (const std::string& text : log.texts()) printed += "WARNING: " + text + "\n";
  // Every logged warning must reach the error stream, in order, prefixed and ending in a newline.
  EXPECT_EQ(console.error_text, printed);
  return {entry_names(entries), log.texts()};
}

TEST(EntryName, ModesAndComponents) {
  struct Case {
    std::string path;
    bool folder;
    NameMode mode;
    std::string name;
  };
  // Whole paths drop the root and "." and ".." components; last_component_of_files gives a folder
  // source no name; the root has no name in either mode.
  const std::vector<Case> cases = {
      {"/work/docs", true, kWhole, "work/docs"}, {"../x/y", false, kWhole, "x/y"},
      {"/work/docs", true, kLast, "docs"},       {"/work/docs", true, kLastOfFiles, ""},
      {"/work/a.txt", false, kLastOfFiles, "a.txt"}, {"/", true, kWhole, ""},
      {"/", true, kLast, ""},                    {"./a/./b", false, kWhole, "a/b"},
      {"/w/\xFF/b", false, kWhole, "w/\xF4\x8F\xBF\xBF/b"},  // escaped, as the page names it
  };
  for (const Case& c : cases) EXPECT_EQ(archive_entry_name(c.path, c.folder, c.mode), c.name) << c.path;
}

class SourceWalk : public ::testing::Test {
 protected:
  // Every walk test starts with work/data holding a.txt and sub/b.txt.
  void SetUp() override {
    dir_.write("work/data/a.txt", "a");
    dir_.write("work/data/sub/b.txt", "b");
  }
  ScratchDir dir_;
};

TEST_F(SourceWalk, NameModesGiveDepthFirstOrder) {
  const InFolder here(dir_.path());
  // Each folder comes before its contents, and "a.txt" sorts before "sub", so files and subfolders
  // interleave by name.
  EXPECT_EQ(collect({"work/data"}, kWhole).names,
            (std::vector<std::string>{"work/data/", "work/data/a.txt", "work/data/sub/", "work/data/sub/b.txt"}));
  EXPECT_EQ(collect({"work/data"}, kLast).names,
            (std::vector<std::string>{"data/", "data/a.txt", "data/sub/", "data/sub/b.txt"}));
  // kLastOfFiles drops the source folder itself and names its contents relative to it.
  EXPECT_EQ(collect({"work/data"}, kLastOfFiles).names, (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt"}));
  // Separate file sources keep the order they were given in, not sorted.
  EXPECT_EQ(collect({"work/data/sub/b.txt", "work/data/a.txt"}, kLast).names,
            (std::vector<std::string>{"b.txt", "a.txt"}));
}

TEST_F(SourceWalk, ChildrenInByteOrder) {
  dir_.write("order/a.txt", "");
  dir_.write("order/B.txt", "");
  dir_.write("order/_x.txt", "");
  // Byte order puts 'B' before '_' before 'a'.
  EXPECT_EQ(collect({(dir_ / "order").string()}, kLastOfFiles).names,
            (std::vector<std::string>{"B.txt", "_x.txt", "a.txt"}));
}

TEST_F(SourceWalk, EntryFields) {
  const fs::path file = dir_.write("f/ro.txt", "x");
  ::chmod(file.c_str(), 04400);
  ::chmod((dir_ / "f").c_str(), 0710);
  // times[1] is the modification time; its nanoseconds are dropped, giving 1700000000.
  const timespec times[2] = {{1700000000, 0}, {1700000000, 999999999}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  const fs::path old = dir_.write("f/old.txt", "x");
  ::chmod(old.c_str(), 0666);
  // A time before the epoch is stored as 0.
  const timespec before_1970[2] = {{-5, 0}, {-5, 0}};
  ::utimensat(AT_FDCWD, old.c_str(), before_1970, 0);

  FakeConsole console;
  WarningLog log(console);
  const auto entries = collect_source_entries({(dir_ / "f").string()}, {}, kLast, std::nullopt, log);
  ASSERT_EQ(entries.size(), 3u);
  // Entries come in byte order: the folder, old.txt, then ro.txt.
  EXPECT_EQ(entries[0].mode, 0710u);
  EXPECT_TRUE(entries[0].is_dir);
  EXPECT_EQ(entries[1].name, "f/old.txt");
  EXPECT_EQ(entries[1].mtime, 0u);
  EXPECT_EQ(entries[1].mode, 0666u);
  EXPECT_EQ(entries[2].name, "f/ro.txt");
  EXPECT_EQ(entries[2].mtime, 1700000000u);
  // The setuid bit from mode 04400 is dropped.
  EXPECT_EQ(entries[2].mode, 0400u);  // the permission bits alone
  EXPECT_EQ(entries[2].path, dir_ / "f/ro.txt");
}

TEST_F(SourceWalk, LinksAreSkippedWithTheirWarning) {
  // A link back to an ancestor inside the walked folder and a dangling link given as a source are
  // both skipped, each with a warning that names it as given.
  fs::create_directory_symlink(dir_ / "work", dir_ / "work/data/loop");
  fs::create_symlink(dir_ / "missing", dir_ / "dangling");
  const InFolder here(dir_.path());
  const Collected walked = collect({"work/data", "dangling"}, kLast);
  EXPECT_EQ(walked.names, (std::vector<std::string>{"data/", "data/a.txt", "data/sub/", "data/sub/b.txt"}));
  EXPECT_EQ(walked.warnings, (std::vector<std::string>{"Skipping symbolic link 'work/data/loop'",
                                                       "Skipping symbolic link 'dangling'"}));
}

TEST_F(SourceWalk, ExclusionsAndTheArchiveItselfAreSilent) {
  dir_.write("work/data/x.dvx", "old archive");
  dir_.write("work/data/sub/skip.log", "");
  const InFolder here(dir_.path());
  // "sub" removes the whole subfolder and the archive path removes x.dvx, both without a warning.
  const Collected walked = collect({"work/data"}, kLastOfFiles, {"sub", "*.LOG"}, archive_self_path("work/data/x.dvx"));
  EXPECT_EQ(walked.names, (std::vector<std::string>{"a.txt"}));
  EXPECT_TRUE(walked.warnings.empty());
}

TEST_F(SourceWalk, WildcardSources) {
  dir_.write("work/data/c.TXT", "");
  const InFolder here(dir_.path());
  struct Case {
    std::vector<std::string> sources;
    std::vector<std::string> names;
    std::vector<std::string> warnings;
  };
  // "*.txt" misses c.TXT and "*.TXT" misses a.txt; "*" stays in one folder while "**" crosses
  // folders; a pattern with no match warns but the other sources are still collected.
  const std::vector<Case> cases = {
      {{"work/data/*.txt"}, {"a.txt"}, {}},
      {{"work/*/*.TXT"}, {"c.TXT"}, {}},
      {{"work/**/*.txt"}, {"a.txt", "b.txt"}, {}},
      {{"*.pdf", "work/data/a.txt"}, {"a.txt"}, {"No files match '*.pdf'"}},
      {{"[oops", "work/a**"}, {}, {"Invalid wildcard pattern '[oops'", "Invalid wildcard pattern 'work/a**'"}},
      {{"nothing/here"}, {}, {"Cannot find 'nothing/here'"}},
  };
  for (const Case& c : cases) {
    const Collected walked = collect(c.sources, kLast);
    EXPECT_EQ(walked.names, c.names) << c.sources[0];
    EXPECT_EQ(walked.warnings, c.warnings) << c.sources[0];
  }
}

TEST_F(SourceWalk, PatternWarningsComeAfterResolution) {
  const InFolder here(dir_.path());
  // Both warnings appear in the order of their sources.
  EXPECT_EQ(collect({"*.none", "gone"}, kLast).warnings,
            (std::vector<std::string>{"No files match '*.none'", "Cannot find 'gone'"}));
}

TEST_F(SourceWalk, NamesThatAreNotUtf8AreStoredEscapedAndSpecialFilesSkipped) {
  dir_.write("caf\xE9/\xFF.txt", "");
  dir_.write("caf\xE9/ok.txt", "");
  // A FIFO is skipped with a warning that quotes the raw bytes of its path.
  ASSERT_EQ(::mkfifo((dir_ / "caf\xE9/fifo").c_str(), 0644), 0);
  {
    const InFolder here(dir_.path());
    const Collected walked = collect({"caf\xE9"}, kLast);
    // Folder and file names that are not UTF-8 are stored with each bad byte escaped into a
    // four-byte sequence, as the expected names show.
    EXPECT_EQ(walked.names, (std::vector<std::string>{"caf\xF4\x8F\xBF\xA9/", "caf\xF4\x8F\xBF\xA9/ok.txt",
                                                      "caf\xF4\x8F\xBF\xA9/\xF4\x8F\xBF\xBF.txt"}));
    EXPECT_EQ(walked.warnings, (std::vector<std::string>{"Skipping FIFO 'caf\xE9/fifo'"}));
  }
  const InFolder here(dir_ / "caf\xE9");
  // A relative source whose name is not UTF-8 is found and its name escaped the same way, without
  // a warning.
  const Collected walked = collect({"\xFF.txt"}, kLast);
  EXPECT_EQ(walked.names, (std::vector<std::string>{"\xF4\x8F\xBF\xBF.txt"}));
  EXPECT_TRUE(walked.warnings.empty());
}

TEST_F(SourceWalk, VanishedPathIsReported) {
  FakeConsole console;
  WarningLog log(console);
  WalkState state{{}, std::nullopt, {}, log, {}};
  // walk_folder called directly on a missing path adds no entry and logs the OS error text with
  // its number.
  walk_folder(state, dir_ / "gone", "gone");
  EXPECT_TRUE(state.entries.empty());
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Cannot access '" + (dir_ / "gone").string() +
                                                   "': No such file or directory (os error 2)"}));
}

TEST(CheckNoSymlinks, FindsTheFirstLinkBelowTheBase) {
  ScratchDir dir;
  dir.make_folder("base/real");
  fs::create_directory_symlink(dir / "base/real", dir / "base/a");
  const fs::path base = dir / "base";
  // Only the first link among the components below base is reported.
  EXPECT_EQ(check_no_symlinks(base, {"a", "b"}), "'" + (base / "a").string() + "' is a symbolic link");
  EXPECT_EQ(check_no_symlinks(base, {"real", "x", "y"}), std::nullopt);
  // Missing components are not an error.
  EXPECT_EQ(check_no_symlinks(base, {"nothing", "below"}), std::nullopt);
  fs::create_directory_symlink(dir / "base", dir / "linked_base");
  EXPECT_EQ(check_no_symlinks(dir / "linked_base", {"real"}), std::nullopt) << "the base itself is not examined";
}

}  // namespace
}  // namespace dorvex
