/*
 * Runs extract_archive end to end on archives made by the support builders, by create_archive or
 * byte by byte, then checks the destination's contents, the reported warnings and the exact kind
 * and message of any ArchiveError. The ExtractTest fixture keeps a scratch folder with the archive
 * and destination paths and a FakeConsole; its extract overloads catch ArchiveError and return it,
 * so each test can compare the error directly. Cases cover name rules, permission bits, overwrite
 * answers, part files, symbolic links, selections and patterns, damaged or unsupported input,
 * destination and password errors, cancelling and write errors, and several also require that no
 * partial or replaced file is left.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "archive/container.h"
#include "base/temporary_name.h"
#include "dorvex/archive_error.h"
#include "dorvex/archive_progress.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "support/archive_builder.h"
#include "support/body_bytes.h"
#include "support/fake_console.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"
#include "util/crc32.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

// Creates missing parent folders first, so a file deep below the destination can be placed in one
// call.
void put(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  write_file_bytes(path, bytes_of(text));
}

std::vector<std::uint8_t> header_bytes() {
  const auto bytes = ArchiveHeader{}.bytes();
  return {bytes.begin(), bytes.end()};
}

// A stored archive: the header and the given record bytes, then the end record.
void write_raw_archive(const fs::path& path, const std::vector<std::uint8_t>& records) {
  std::vector<std::uint8_t> bytes = header_bytes();
  bytes.insert(bytes.end(), records.begin(), records.end());
  VectorWriter end;
  write_end_record(end, 1);
  bytes.insert(bytes.end(), end.bytes().begin(), end.bytes().end());
  write_file_bytes(path, bytes);
}

// One filtered_file record for 'f.wav' with 4 bytes of data: filter class, method and a one-byte
// parameter count, the parameters, a 4-byte length with the bytes 'data', then two zero 32-bit
// words.
std::vector<std::uint8_t> filtered_record(std::uint8_t filter_class, std::uint8_t method,
                                          const std::vector<std::uint8_t>& parameters) {
  VectorWriter out;
  write_record_header(out, RecordType::filtered_file, "f.wav", 1700000000, kModeFile, 4);
  out.write(std::vector<std::uint8_t>{filter_class, method, static_cast<std::uint8_t>(parameters.size())});
  out.write(parameters);
  write_u32(out, 4);
  out.write(bytes_of("data"));
  write_u32(out, 0);
  write_u32(out, 0);
  return out.take();
}

class ExtractTest : public ::testing::Test {
 protected:

  void build(const std::vector<TestEntry>& entries) { build_archive(archive_, entries, BuildOptions{}); }

  // Returns the thrown ArchiveError, or nullopt on success; result_ is set only when extraction
  // returns, so after a failure it still holds the previous run's result.
  std::optional<ArchiveError> extract(const ArchiveOptions& options,
                                      const std::optional<ExtractSelection>& selection = std::nullopt) {
    try {
      result_ = extract_archive(options, selection, console_);
    } catch (const ArchiveError& error) {
      return error;
    }
    return std::nullopt;
  }
  // Extracts archive_ into dest_ with the given answer for existing files.
  std::optional<ArchiveError> extract(ExtractOverwrite overwrite = ExtractOverwrite::keep_both) {
    ArchiveOptions options = unpack_options(archive_, dest_);
    options.extract_overwrite = overwrite;
    return extract(options);
  }

  ScratchDir dir_;
  fs::path archive_ = dir_ / "a.dvx";
  fs::path dest_ = dir_ / "out";
  FakeConsole console_;
  RunResult result_;
};

// Only names with a '..' part, names left empty and the one holding a NUL are skipped with a
// warning; device names, 'C:', backslashes, trailing dots or spaces, control characters and
// non-ASCII bytes are written.
TEST_F(ExtractTest, OnlyNamesThatLeaveTheDestinationOrHoldNulAreRefused) {
  std::vector<TestEntry> entries;
  // The explicit length keeps the embedded NUL, which a plain literal would end the string at.
  for (const std::string& name : std::vector<std::string>{"a/../b", "a/./b//c", "/etc/x", "x\\y", "C:/x", "con.txt", "LPT9", "aux", "Nul.tar.gz",
                                  "COM0", "trail.", "space ", "", "/./", "bell\x07", "del\xC2\x85", "q?", "caf\xC3\xA9",
                                  std::string("nul\0byte", 8), "..", "escaped \xF4\x8F\xBF\xA9"}) {
    entries.push_back({name, "x"});
  }
  build(entries);
  ASSERT_FALSE(extract());
  EXPECT_EQ(result_.texts(), (std::vector<std::string>{
                                 "Skipping unsafe entry 'a/../b': path traversal ('..')",
                                 "Skipping unsafe entry '': empty name",
                                 "Skipping unsafe entry '/./': empty name",
                                 "Skipping unsafe entry '" + std::string("nul\0byte", 8) + "': invalid file name '" +
                                     std::string("nul\0byte", 8) + "'",
                                 "Skipping unsafe entry '..': path traversal ('..')",
                             }));
  // '/etc/x' lands as 'etc/x' and 'a/./b//c' as 'a/b/c', and the folders these imply appear too.
  std::vector<std::string> written = {"C:", "C:/x", "COM0", "LPT9", "Nul.tar.gz", "a", "a/b", "a/b/c", "aux",
                                      "bell\x07", "caf\xC3\xA9", "con.txt", "del\xC2\x85", "escaped \xE9", "etc",
                                      "etc/x", "q?", "space ", "trail.", "x\\y"};
  // folder_listing gives sorted paths, so the hand-written list is sorted before comparing.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(folder_listing(dest_), written);
}

// Files and the folders extraction makes get the entry's permission bits; a folder that was there keeps its own
// unless the answer is to overwrite.
TEST_F(ExtractTest, PermissionBitsOfFilesAndFolders) {
  // Masks off the file type so only permission bits are compared.
  const auto mode_of = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  ::chmod(dir_.write("src/sub/run.sh", "#!/bin/sh\n").c_str(), 0755);
  ::chmod(dir_.write("src/sub/secret", "mine").c_str(), 0600);
  ::chmod((dir_ / "src/sub").c_str(), 0750);
  FakeConsole console;
  // Packing the real tree records the modes set above in the entries.
  create_archive(pack_options(archive_, {dir_ / "src"}, 0), console);
  ASSERT_FALSE(extract());
  EXPECT_EQ(mode_of(dest_ / "src/sub"), fs::perms(0750));
  EXPECT_EQ(mode_of(dest_ / "src/sub/run.sh"), fs::perms(0755));
  EXPECT_EQ(mode_of(dest_ / "src/sub/secret"), fs::perms(0600));

  // With keep_both the existing 0700 folder keeps its mode; with overwrite it takes the entry's
  // 0750.
  for (const auto& [answer, folder_mode] : {std::pair{ExtractOverwrite::keep_both, fs::perms(0700)},
                                            std::pair{ExtractOverwrite::overwrite, fs::perms(0750)}}) {
    fs::remove_all(dest_);
    fs::create_directories(dest_ / "src/sub");
    ::chmod((dest_ / "src/sub").c_str(), 0700);
    // a private file in the way is never widened, whether it is replaced or kept beside the new one
    dir_.write("out/src/sub/secret", "older");
    ::chmod((dest_ / "src/sub/secret").c_str(), 0600);
    ASSERT_FALSE(extract(answer));
    EXPECT_EQ(mode_of(dest_ / "src/sub"), folder_mode) << int(answer);
    EXPECT_EQ(mode_of(dest_ / "src/sub/secret"), fs::perms(0600)) << int(answer);
    // keep_both writes the new file beside the old as 'secret (1)'; overwrite replaces 'secret'
    // itself, and the new file has the entry's 0600 either way.
    const fs::path written = dest_ / (answer == ExtractOverwrite::overwrite ? "src/sub/secret" : "src/sub/secret (1)");
    EXPECT_EQ(read_file_bytes(written), bytes_of("mine")) << int(answer);
    EXPECT_EQ(mode_of(written), fs::perms(0600)) << int(answer);
  }
}

TEST_F(ExtractTest, OverwriteModes) {
  const struct {
    ExtractOverwrite mode;
    std::vector<std::string> listing;
    std::string a_txt;
    std::vector<std::string> warnings;
  } cases[] = {
      {ExtractOverwrite::overwrite, {"a (1).txt", "a.txt"}, "new", {}},
      {ExtractOverwrite::skip, {"a (1).txt", "a.txt"}, "old", {"'a.txt': already exists (skipped)"}},
      {ExtractOverwrite::keep_both, {"a (1).txt", "a (2).txt", "a.txt"}, "old", {}},
      // no terminal: no answer
      {ExtractOverwrite::ask, {"a (1).txt", "a.txt"}, "old", {"'a.txt': already exists (skipped)"}},
  };
  // One entry, a.txt holding 'new', extracted each time over an a.txt and an 'a (1).txt' already
  // present.
  build({{"a.txt", "new"}});
  for (const auto& c : cases) {
    fs::remove_all(dest_);
    put(dest_ / "a.txt", "old");
    // With 'a (1).txt' taken, keep_both moves on to 'a (2).txt'.
    put(dest_ / "a (1).txt", "older");
    ASSERT_FALSE(extract(c.mode)) << int(c.mode);
    EXPECT_EQ(folder_listing(dest_), c.listing) << int(c.mode);
    EXPECT_EQ(read_file_bytes(dest_ / "a.txt"), bytes_of(c.a_txt)) << int(c.mode);
    EXPECT_EQ(result_.texts(), c.warnings) << int(c.mode);
  }
  // The loop's last case, ask, leaves the older numbered file as it was.
  EXPECT_EQ(read_file_bytes(dest_ / "a (1).txt"), bytes_of("older"));
}

TEST_F(ExtractTest, APartFileOfADeadProcessGoesAndTheOnesOfThisProcessStay) {
  build({{"a.txt", "new"}, {"sub/b.txt", "new"}});
  // The child exits at once and is reaped, so its id names a process that no longer exists.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  char dead[64];
  // A part-file name built from this host and the dead child's id in hex, placed in dest_ and in
  // sub.
  std::snprintf(dead, sizeof dead, ".a.txt.tbrx-part-%x-%x-1-x0", this_process().host,
                static_cast<unsigned>(child));
  // A part-file name from temporary_path for this process, which extraction must leave in place.
  const std::string mine = fs::path(temporary_path((dest_ / "sub" / "b.txt").string(), "x7")).filename().string();
  put(dest_ / dead, "a killed run's part file");
  put(dest_ / "sub" / dead, "a killed run's part file");
  put(dest_ / "sub" / mine, "a part file of this process");
  ASSERT_FALSE(extract(ExtractOverwrite::overwrite));
  // Both dead part files are removed while this process's own one stays beside the new b.txt.
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"a.txt", "sub", "sub/" + mine, "sub/b.txt"}));
}

// Another user who can write into the destination and knows this process's id and start cannot keep a file
// from being made by taking the names of its part files beforehand.
TEST_F(ExtractTest, PartFileNamesCannotBeTakenBeforehand) {
  build({{"a.txt", "new"}});
  fs::create_directories(dest_);
  // Tags x0 to x999 give 1000 part-file names for a.txt, all taken before extraction starts.
  for (int i = 0; i < 1000; ++i) put(temporary_path((dest_ / "a.txt").string(), "x" + std::to_string(i)), "squatted");
  ASSERT_FALSE(extract());
  // No warning and the new content show that extraction still found a name of its own.
  EXPECT_EQ(result_.texts(), std::vector<std::string>{});
  EXPECT_EQ(read_file_bytes(dest_ / "a.txt"), bytes_of("new"));
}

TEST_F(ExtractTest, ConsoleAnswersAndAFolderInTheWay) {
  build({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c", "new c"}});
  put(dest_ / "a.txt", "old a");
  put(dest_ / "b.txt", "old b");
  // A folder named c stands where the file c would go, which no answer lets a file replace.
  fs::create_directories(dest_ / "c");
  console_.terminal = true;
  // 'maybe' is no valid answer, so the question comes again; 'all' then overwrites a.txt and b.txt
  // without asking further.
  console_.input_lines = {"maybe\n", "all\n"};
  ASSERT_FALSE(extract(ExtractOverwrite::ask));
  const std::string question = "'" + (dest_ / "a.txt").string() + "' already exists. Overwrite? [Y]es, [N]o, [A]ll, [S]kip all: ";
  EXPECT_EQ(console_.error_text, question + question +
                                     "WARNING: 'c': cannot replace existing file: a folder with that name exists\n");
  EXPECT_EQ(read_file_bytes(dest_ / "a.txt"), bytes_of("new a"));
  EXPECT_EQ(read_file_bytes(dest_ / "b.txt"), bytes_of("new b"));
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"a.txt", "b.txt", "c"}));
}

TEST_F(ExtractTest, ADamagedEntryNeverReplacesTheFileItWouldOverwrite) {
  build({{"a.txt", "new content"}, {"b.txt", "fresh"}});
  std::vector<std::uint8_t> bytes = read_file_bytes(archive_);
  // The end iterator is moved back one so the literal's terminating zero is not part of the
  // search.
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin("new content"), std::end("new content") - 1);
  *at ^= 0x20;
  // The XOR with 0x20 flipped the case of the first letter, so the stored bytes no longer match
  // the entry's CRC.
  write_file_bytes(archive_, bytes);
  put(dest_ / "a.txt", "old");
  const std::optional<ArchiveError> error = extract(ExtractOverwrite::overwrite);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), ArchiveErrorKind::damaged);
  EXPECT_EQ(error->message(), "CRC mismatch in 'a.txt': the archive is damaged. The file was not kept.");
  // The old a.txt is kept and b.txt is never reached, because the error ends extraction.
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(read_file_bytes(dest_ / "a.txt"), bytes_of("old"));
  fs::remove(dest_ / "a.txt");
  // Without an existing file to keep, the damaged entry still leaves nothing behind.
  ASSERT_TRUE(extract(ExtractOverwrite::overwrite));
  EXPECT_TRUE(folder_listing(dest_).empty());
}

TEST_F(ExtractTest, SymbolicLinksOnTheWayAreRefused) {
  const fs::path outside = dir_.make_folder("outside");
  fs::create_directories(dest_);
  // Both links point into outside, beside the destination; the file link's target does not exist.
  fs::create_directory_symlink(outside, dest_ / "link");
  fs::create_symlink(outside / "target", dest_ / "file");
  build({{"link/sub", std::nullopt}, {"link/x.txt", "x"}, {"file", "y"}, {"ok.txt", "z"}});
  ASSERT_FALSE(extract(ExtractOverwrite::overwrite));
  const std::string link = "'" + (dest_ / "link").string() + "' is a symbolic link";
  // Entries through the folder link and the one landing on the file link are skipped with a
  // warning, while ok.txt is written.
  EXPECT_EQ(result_.texts(), (std::vector<std::string>{
                                 "Skipping 'link/sub': " + link,
                                 "'link/x.txt': " + link,
                                 "'file': '" + (dest_ / "file").string() + "' is a symbolic link",
                             }));
  // Nothing was created through either link.
  EXPECT_TRUE(folder_listing(outside).empty());
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"file", "link", "ok.txt"}));
}

TEST_F(ExtractTest, SelectionStripsItsPrefixAndStopsOnceEveryNameIsDone) {
  // Built by hand so the record stream can be cut and an extra record appended after the valid
  // entries.
  write_raw_archive(archive_, [] {
    std::vector<std::uint8_t> records = record_stream({{"dir", std::nullopt}, {"dir/a.txt", "a"}, {"dirx/a.txt", "x"}});
    records.resize(records.size() - 9);  // drop the end record
    // then an entry whose CRC is wrong: reading it fails unless reading stopped before
    VectorWriter bad;
    write_record_header(bad, RecordType::file, "bad", 0, kModeFile, 1);
    bad.write(bytes_of("b"));
    write_u32(bad, 0);
    records.insert(records.end(), bad.bytes().begin(), bad.bytes().end());
    return records;
  }());
  // The prefix given in upper case still strips 'dir/', leaving a.txt at the top; once its one
  // name is done, extraction stops before the bad record.
  ASSERT_FALSE(extract(unpack_options(archive_, dest_), ExtractSelection{"DIR/", {"dir/a.txt"}}));
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"a.txt"}));

  fs::remove_all(dest_);
  const std::optional<ArchiveError> error =
      extract(unpack_options(archive_, dest_), ExtractSelection{"dir/", {"dir/a.txt", "dirx/a.txt", "not there"}});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "CRC mismatch in 'bad': archive is damaged.");
  // 'not there' is never found, so reading goes on to the bad record and fails; 'dirx/a.txt' lacks
  // the 'dir/' prefix and keeps its full path.
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"a.txt", "dirx", "dirx/a.txt"}));
}

TEST_F(ExtractTest, PatternsAndFlatPaths) {
  build({{"docs", std::nullopt}, {"docs/a.txt", "a"}, {"docs/deep/b.txt", "b"}, {"docs/skip.txt", "s"}, {"c.bin", "c"}});
  ArchiveOptions options = unpack_options(archive_, dest_);
  // '*.txt' matches at any depth, 'skip*' drops skip.txt, and names_only writes each match at the
  // top without its folders.
  options.names = {"*.txt"};
  options.exclude = {"skip*"};
  options.path_mode = PathMode::names_only;
  ASSERT_FALSE(extract(options));
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"a.txt", "b.txt"}));

  // A pattern matching nothing fails with nothing_matched rather than succeeding with no files.
  options.names = {"*.none"};
  const std::optional<ArchiveError> error = extract(options);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), ArchiveErrorKind::nothing_matched);
  EXPECT_EQ(error->message(), "No files in the archive match the given names.");
}

TEST_F(ExtractTest, DamagedArchivesGiveExactTextsAndLeaveNoFile) {
  // One 300000-byte entry, so a cut at 200000 bytes falls inside its data.
  build({{"big.bin", std::string(300000, 'b')}});
  const std::vector<std::uint8_t> whole = read_file_bytes(archive_);
  const auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(whole.begin(), whole.begin() + size); };
  const struct {
    std::string what;
    std::vector<std::uint8_t> bytes;
    ArchiveErrorKind kind;
    std::string message;
  } cases[] = {
      {"data cut short", cut(200000), ArchiveErrorKind::damaged, "Unexpected end of archive (file truncated?)."},
      {"record cut short", cut(20), ArchiveErrorKind::damaged,
       "Reading archive: unexpected end of archive (file truncated?)"},
      {"CRC cut short", cut(whole.size() - 12), ArchiveErrorKind::damaged,
       "Reading archive: unexpected end of archive (file truncated?)"},
      {"not an archive", bytes_of("just some text"), ArchiveErrorKind::damaged,
       "'" + archive_.string() + "' is not a .dvx archive (bad signature)."},
  };
  for (const auto& c : cases) {
    write_file_bytes(archive_, c.bytes);
    const std::optional<ArchiveError> error = extract();
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->kind(), c.kind) << c.what;
    EXPECT_EQ(error->message(), c.message) << c.what;
    // Whatever the cut, the destination is either missing or empty.
    EXPECT_TRUE(!fs::exists(dest_) || folder_listing(dest_).empty()) << c.what;
  }
}

// Each case is a single filtered record whose class, method or parameters this build refuses;
// every one fails as damaged with its own message and writes nothing.
TEST_F(ExtractTest, FilteredEntriesThisBuildCannotRestoreFailClearly) {
  const struct {
    std::uint8_t filter_class;
    std::uint8_t method;
    std::vector<std::uint8_t> parameters;
    ArchiveErrorKind kind;
    std::string message;
  } cases[] = {
      {9, 1, {}, ArchiveErrorKind::damaged, "Reading media data: unknown media filter (archive made by a newer dorvex?)"},
      {0, 1, {}, ArchiveErrorKind::damaged, "Reading media data: unknown media filter (archive made by a newer dorvex?)"},
      {3, 1, {}, ArchiveErrorKind::damaged,
       "Reading media data: this office/PDF file was compressed by a dorvex 1.2-1.3 test build; extract it with "
       "dorvex 1.3.1"},
      {3, 2, {7}, ArchiveErrorKind::damaged, "Reading media data: invalid Deflate filter parameters"},
      {3, 4, {}, ArchiveErrorKind::damaged, "Reading media data: invalid Deflate filter parameters"},
      {3, 2, {}, ArchiveErrorKind::damaged, "Reading media data: unknown Deflate segment type"},
      {1, 1, std::vector<std::uint8_t>(19), ArchiveErrorKind::damaged, "Reading media data: invalid audio parameters"},
      {2, 1, std::vector<std::uint8_t>(21), ArchiveErrorKind::damaged, "Reading media data: invalid image parameters"},
  };
  for (const auto& c : cases) {
    write_raw_archive(archive_, filtered_record(c.filter_class, c.method, c.parameters));
    const std::optional<ArchiveError> error = extract();
    ASSERT_TRUE(error) << c.message;
    EXPECT_EQ(error->kind(), c.kind) << c.message;
    EXPECT_EQ(error->message(), c.message);
    EXPECT_TRUE(folder_listing(dest_).empty()) << c.message;
  }
}

TEST_F(ExtractTest, DestinationAndPasswordErrors) {
  dir_.write("plain-file", "x");
  build({{"a.txt", "a"}});
  // A plain file as destination is refused before anything is written.
  ArchiveOptions options = unpack_options(archive_, dir_ / "plain-file");
  std::optional<ArchiveError> error = extract(options);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Destination '" + (dir_ / "plain-file").string() + "' is not a folder.");

  options = unpack_options(archive_, dir_ / "plain-file/below");
  error = extract(options);
  ASSERT_TRUE(error);
  // A destination below a plain file cannot be made; the OS error, ENOTDIR (20), is carried into
  // the message.
  EXPECT_EQ(error->message(),
            "Cannot create destination '" + (dir_ / "plain-file/below").string() + "': Not a directory (os error 20)");

  BuildOptions encrypted;
  encrypted.password = "right password";
  build_archive(archive_, {{"a.txt", "a"}}, encrypted);
  // The archive is rebuilt with one password and read with another; nothing may be written.
  error = extract(unpack_options(archive_, dest_, "wrong password"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), ArchiveErrorKind::wrong_password);
  EXPECT_EQ(error->message(), "Wrong password, or the archive is damaged / has been tampered with.");
  EXPECT_TRUE(folder_listing(dest_).empty());
}

TEST_F(ExtractTest, SummaryAndCancelBetweenEntries) {
  // Three 512-byte entries, 1536 bytes in all, which the summary shows as 1.5 KiB.
  build({{"a", std::string(512, 'a')}, {"b", std::string(512, 'b')}, {"c", std::string(512, 'c')}});
  ArchiveOptions options = unpack_options(archive_, dest_);
  // With quiet off, extraction prints a line per entry and a closing summary.
  options.quiet = false;
  ASSERT_FALSE(extract(options));
  const std::string& out = console_.output_text;
  EXPECT_TRUE(out.starts_with("Extracting  " + (dest_ / "a").string() + "   OK\n")) << out;
  EXPECT_NE(out.find("\n\nDone. 3 files extracted, 1.5 KiB, "), std::string::npos) << out;

  fs::remove_all(dest_);
  // Cancels at the first printed line that starts with 'Extracting'.
  HookConsole console([&control = options.progress->control()](std::string_view line) {
    if (line.starts_with("Extracting")) control.cancel();
  });
  try {
    extract_archive(options, std::nullopt, console);
    FAIL() << "not cancelled";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(error.message(), "Cancelled.");
  }
  // Entry a is complete and b and c never appear, so the cancel stopped extraction between
  // entries.
  EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"a"}));
  EXPECT_EQ(read_file_bytes(dest_ / "a"), bytes_of(std::string(512, 'a')));
}

TEST_F(ExtractTest, WriteErrorsLeaveNoPartialFile) {
  // 400000 bytes are well over the 100000-byte file size limit set below.
  build({{"big.bin", std::string(400000, 'b')}});
  for (const bool existing : {false, true}) {
    fs::remove_all(dest_);
    if (existing) put(dest_ / "big.bin", "old");
    const ArchiveOptions options = [&] {
      ArchiveOptions o = unpack_options(archive_, dest_);
      o.extract_overwrite = ExtractOverwrite::overwrite;
      return o;
    }();
    // Runs the extraction under that file size limit, so its write fails with EFBIG (os error 27).
    const std::string text = with_file_size_limit(100000, [&] {
      FakeConsole console;
      try {
        extract_archive(options, std::nullopt, console);
      } catch (const ArchiveError& error) {
        return error.message();
      }
      return std::string();
    });
    EXPECT_EQ(text, "Write error: File too large (os error 27)");
    // An existing big.bin keeps its old content; without one, no partial file remains.
    if (existing) {
      EXPECT_EQ(folder_listing(dest_), (std::vector<std::string>{"big.bin"}));
      EXPECT_EQ(read_file_bytes(dest_ / "big.bin"), bytes_of("old"));
    } else {
      EXPECT_TRUE(folder_listing(dest_).empty());
    }
  }
}

}  // namespace
}  // namespace dorvex
