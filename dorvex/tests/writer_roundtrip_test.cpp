/*
 * Checks that an archive of a fixture tree can be listed and extracted back to the same bytes,
 * times, read-only state and index, at each level from 0 to 5, with and without a password. SetUp
 * writes the tree and stamps each entry with a time of its own, expected_index rebuilds the index
 * from the files on disk, and the test compares the archive's listing and the extracted copy with
 * both.
 */
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "support/body_bytes.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

// One fixture file: its path below the scratch folder, its bytes, and whether its write
// permissions are removed after writing.
struct FixtureFile {
  std::string name;
  std::vector<std::uint8_t> content;
  bool read_only = false;
};

// A folder of an empty file, text, random bytes, sizes around 65,536 and 262,144, a read-only file and
// nested folders (one empty), each with its own modification time.
class RoundTrip : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    files_ = {{"tree/empty", {}},
              {"tree/notes.txt", prose(50000)},
              {"tree/noise.bin", noise(30000, 7)},
              {"tree/readonly.txt", bytes_of("do not touch\n"), true},
              {"tree/sub/deeper/b.txt", prose(3000)}};
    // Each size sits one below, at and one above 65,536 or 262,144 bytes.
    for (const std::size_t size : {65535, 65536, 65537, 262143, 262144, 262145}) {
      std::vector<std::uint8_t> content = prose(size);
      // Replaces the first 64 bytes of the prose with noise made with the size as its second
      // argument, so the six files do not begin with the same bytes.
      std::copy_n(noise(64, static_cast<std::uint32_t>(size)).begin(), 64, content.begin());
      files_.push_back({"tree/sizes/s" + std::to_string(size), std::move(content)});
    }
    // Each entry gets a time 1000 seconds after the one before: the first file gets 1600001000,
    // the second 1600002000, so an entry given another's time is caught.
    std::int64_t time = 1600000000;
    for (const FixtureFile& file : files_) {
      dir_.make_folder(fs::path(file.name).parent_path().string());
      write_file_bytes(dir_ / file.name, file.content);
      if (file.read_only) {
        fs::permissions(dir_ / file.name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
      }
      // The time is set after the permissions change, and last for this file, so nothing later in
      // the loop moves it.
      set_mtime(dir_ / file.name, time += 1000);
    }
    // The empty folder is made before any folder time is set, because adding an entry to a folder
    // changes that folder's own time.
    dir_.make_folder("tree/sub/empty folder");
    for (const char* folder : {"tree/sub/empty folder", "tree/sub/deeper", "tree/sub", "tree/sizes", "tree"}) {
      set_mtime(dir_ / folder, time += 1000);
    }
  }

  // Reads each time back from disk rather than from the counter in SetUp. Folders get mode 0755,
  // size 0 and true as their last field; files get 0444 when read-only, else 0644, with their byte
  // count.
  std::vector<IndexEntry> expected_index() const {
    std::vector<IndexEntry> expected;
    for (const char* folder : {"tree", "tree/sizes", "tree/sub", "tree/sub/deeper", "tree/sub/empty folder"}) {
      expected.push_back({folder, static_cast<std::uint64_t>(mtime_of(dir_ / folder)), 0755, 0, true});
    }
    for (const FixtureFile& file : files_) {
      expected.push_back({file.name, static_cast<std::uint64_t>(mtime_of(dir_ / file.name)),
                          file.read_only ? 0444u : 0644u, file.content.size(), false});
    }
    return expected;
  }

  ScratchDir dir_;
  std::vector<FixtureFile> files_;
};

// Orders by name alone, so two indexes compare equal whatever order the archive wrote its entries
// in.
std::vector<IndexEntry> sorted(std::vector<IndexEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.name < b.name; });
  return entries;
}

TEST_P(RoundTrip, BytesTimesReadOnlyStateAndIndexSurvive) {
  // Twelve instances: levels 0 to 5, each plain and encrypted.
  const auto [level, encrypted] = GetParam();
  const std::optional<std::string> password =
      encrypted ? std::optional<std::string>("correct horse battery") : std::nullopt;
  ArchiveOptions options = pack_options(dir_ / "out.dvx", {dir_ / "tree"}, static_cast<std::uint8_t>(level));
  if (password) options.password = PasswordOption::given(*password);
  FakeConsole console;
  EXPECT_TRUE(create_archive(options, console).warnings.empty());

  const std::vector<IndexEntry> index = list_archive(dir_ / "out.dvx", password);
  // The byte order of names is checked only below level 5; at level 5 only the set of entries is
  // compared.
  if (level < 5) {
    // walk order: every folder before its contents, names in byte order
    std::vector<std::string> names;
    for (const IndexEntry& entry : index) names.push_back(entry.name);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  }
  EXPECT_EQ(sorted(index), sorted(expected_index()));

  // Extracts into "x" and requires no warnings; ASSERT stops the test here, since the checks below
  // need the copy.
  ASSERT_TRUE(extract_archive(unpack_options(dir_ / "out.dvx", dir_ / "x", password), std::nullopt, console)
                  .warnings.empty());
  for (const FixtureFile& file : files_) {
    const fs::path copy = dir_ / "x" / file.name;
    EXPECT_EQ(read_file_bytes(copy), file.content) << file.name;
    EXPECT_EQ(mtime_of(copy), mtime_of(dir_ / file.name)) << file.name;
    EXPECT_EQ(is_read_only(copy), file.read_only) << file.name;
  }
  for (const char* folder : {"tree", "tree/sizes", "tree/sub", "tree/sub/deeper", "tree/sub/empty folder"}) {
    EXPECT_EQ(mtime_of(dir_ / "x" / folder), mtime_of(dir_ / folder)) << folder;
  }
  // The copy must hold exactly "tree" and the source tree's entries below it, so any extra file
  // left in "x" fails.
  std::vector<std::string> expected_listing = {"tree"};
  for (const std::string& name : folder_listing(dir_ / "tree")) expected_listing.push_back("tree/" + name);
  EXPECT_EQ(folder_listing(dir_ / "x"), expected_listing);  // nothing more, no part or temporary file
}

// Names each instance, as in "level3_encrypted" or "level0_plain".
INSTANTIATE_TEST_SUITE_P(Levels, RoundTrip, ::testing::Combine(::testing::Range(0, 6), ::testing::Bool()),
                         [](const auto& info) {
                           return "level" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_encrypted" : "_plain");
                         });

}  // namespace
}  // namespace dorvex
