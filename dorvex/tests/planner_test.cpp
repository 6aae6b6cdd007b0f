/*
 * Tests the archive planner from level settings down to the block plan: how a level picks a body
 * method, how byte totals size the LZMA2 dictionary and PPMd memory, how entries are ordered and
 * their extensions read, how a file head and a whole entry are judged text or binary, how a text
 * sample is drawn, and how plan_blocks turns walked entries into blocks and a printed summary. The
 * helpers build byte patterns, sparse files and entry lists in a scratch directory. walk runs the
 * real source collector, so the plans are made from the same entries an archive would get.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/block_group.h"
#include "archive/block_plan.h"
#include "archive/entry_order.h"
#include "archive/source_collection.h"
#include "archive/text_sample.h"
#include "dorvex/archive_options.h"
#include "support/body_bytes.h"
#include "support/fake_console.h"
#include "support/media_fixtures.h"
#include "support/scratch_dir.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;

// Computed as an int shift (1048576) and widened, so products like 500 * kMiB are done in 64 bits.
constexpr std::uint64_t kMiB = 1 << 20;

// Fills size bytes with fill, then places count copies of other at a step of size / count. For
// repeated(10000, 'a', 2900, 0xC3) the step is 3, so 2900 of the 10000 bytes (29 %) are 0xC3.
// count must be nonzero.
std::vector<std::uint8_t> repeated(std::size_t size, std::uint8_t fill, std::size_t count, std::uint8_t other) {
  std::vector<std::uint8_t> bytes(size, fill);
  // With count 1 the only byte changed is index 0, which is how the single-NUL case puts its NUL
  // first.
  for (std::size_t i = 0; i < count; ++i) bytes[i * (size / count)] = other;
  return bytes;
}

// A file of the given size whose first bytes are head and the rest a hole.
void sparse_file(const std::filesystem::path& path, std::string_view head, std::uint64_t size) {
  // Parent folders are made first, so the path may name files in folders that do not exist yet.
  std::filesystem::create_directories(path.parent_path());
  write_file_bytes(path, bytes_of(head));
  // Growing the file past head leaves the rest reading as zeros; for big.zip that is a 4-byte ZIP
  // signature followed by zeros up to 20 MiB.
  std::filesystem::resize_file(path, size);
}

// Collects one source under dir, keeping only its last path component as the name. The warnings go
// to a throwaway console.
std::vector<SourceEntry> walk(const ScratchDir& dir, const std::string& source) {
  FakeConsole console;
  WarningLog warnings(console);
  return collect_source_entries({(dir / source).string()}, {}, NameMode::last_component, std::nullopt, warnings);
}

// Levels 1 to 4 map to zstd levels 1, 3, 9 and 15. From 5 up, the level passes through unchanged,
// as the 255 case shows.
TEST(LevelTable, MapsLevelsToBodyMethodAndLevel) {
  const struct {
    std::uint8_t level;
    BodyMethod method;
    std::int32_t value;
  } cases[] = {{0, BodyMethod::stored, 0},         {1, BodyMethod::zstd_stream, 1},
               {2, BodyMethod::zstd_stream, 3},    {3, BodyMethod::zstd_stream, 9},
               {4, BodyMethod::zstd_stream, 15},   {5, BodyMethod::engine_blocks, 5},
               {7, BodyMethod::engine_blocks, 7},  {255, BodyMethod::engine_blocks, 255}};
  for (const auto& c : cases) {
    const LevelSettings settings = level_settings(c.level);
    EXPECT_EQ(settings.method, c.method) << int(c.level);
    EXPECT_EQ(settings.level, c.value) << int(c.level);
  }
}

// The dictionary cases run from a floor of 1 MiB (even for 0) to a cap of 128 MiB, and one byte
// past 1 MiB or 64 MiB moves to the next size. For PPMd memory the step comes where twelve times
// the total passes 16 MiB: 1398101 × 12 = 16777212 still fits, while 1398102 does not. The result
// is capped at 192 MiB, even for UINT64_MAX.
TEST(BlockSizes, DictionaryAndPpmdMemoryFollowTheTotals) {
  const std::pair<std::uint64_t, std::uint32_t> dictionaries[] = {
      {0, kMiB}, {1048576, kMiB}, {1048577, 2 * kMiB}, {64 * kMiB, 64 * kMiB}, {64 * kMiB + 1, 128 * kMiB},
      {500 * kMiB, 128 * kMiB}};
  for (const auto& [total, expected] : dictionaries) EXPECT_EQ(dictionary_size(total), expected) << total;
  const std::pair<std::uint64_t, std::uint32_t> memories[] = {
      {1398101, 16 * kMiB}, {1398102, 32 * kMiB}, {12 * kMiB, 192 * kMiB}, {UINT64_MAX, 192 * kMiB}};
  for (const auto& [total, expected] : memories) EXPECT_EQ(ppmd_memory_size(total), expected) << total;
}

// Only the dictionary shows in the LZMA2 text. zstd prints its signed level as given.
TEST(BlockSizes, EngineTexts) {
  EXPECT_EQ(engine_text(EngineSpec::lzma2(8 * kMiB, 3, 0, 2)), "LZMA2, 8 MiB dictionary");
  EXPECT_EQ(engine_text(EngineSpec::ppmd(8, 192 * kMiB)), "PPMd order 8, 192 MiB");
  EXPECT_EQ(engine_text(EngineSpec::zstd(-3)), "zstd -3");
}

// The expected order puts the folder first, then the four entries with no extension, then gz, then
// txt. Extensions compare case-insensitively. The name compared is not the full path: "x/.profile"
// comes before "dup". The two "dup" entries keep their walk order, 6 then 7.
TEST(EntryOrder, FoldersFirstThenExtensionThenNameThenWalkOrder) {
  std::vector<SourceEntry> entries;
  for (const auto& [name, is_dir] : std::vector<std::pair<std::string, bool>>{{"z/c.Txt", false},
                                                                             {"b.txt", false},
                                                                             {"sub", true},
                                                                             {"a.TXT", false},
                                                                             {"x/.profile", false},
                                                                             {"q.tar.GZ", false},
                                                                             {"dup", false},
                                                                             {"dup", false},
                                                                             {"trailing.", false}}) {
    entries.push_back({"/p/" + name, name, 0, is_dir ? 0755u : 0644u, is_dir});
  }
  std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  order_entries(indices, entries);
  // "trailing." has an empty extension, so it groups with the extensionless entries.
  EXPECT_EQ(indices, (std::vector<std::size_t>{2, 4, 6, 7, 8, 5, 3, 1, 0}));
  // Only the last component counts: a dot in a folder name gives nothing, and a leading-dot file
  // has no extension. Only the final suffix is returned, lowercased.
  EXPECT_EQ(entry_extension("dir.d/name"), "");
  EXPECT_EQ(entry_extension("a/.profile"), "");
  EXPECT_EQ(entry_extension("A.Tar.GZ"), "gz");
}

// The cases set the bounds: 29 % bytes above 0x7F is still text but 31 % is not. Escapes at 1 %
// pass but 2 % do not, and DEL is counted as a control byte. One NUL makes any head binary.
TEST(EntryClass, ByteTestOfTheHead) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> head;
    bool text;
  } cases[] = {
      {"29 % high bytes", repeated(10000, 'a', 2900, 0xC3), true},
      {"31 % high bytes", repeated(10000, 'a', 3100, 0xC3), false},
      {"tabs, line feeds, form feeds, carriage returns", repeated(1000, '\t', 500, '\n'), true},
      {"1 % escapes", repeated(1000, 'a', 10, 0x1B), true},
      {"2 % escapes", repeated(1000, 'a', 20, 0x1B), false},
      {"DEL counts as control", repeated(1000, 'a', 20, 0x7F), false},
      {"a single NUL", {0}, false},
      {"one NUL among text", repeated(1000, 'a', 1, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(head_looks_like_text(c.head), c.text) << c.what;
}

TEST(EntryClass, ContainersMediaEmptyAndMissingFilesAreBinary) {
  ScratchDir dir;
  // Every entry points into the scratch directory. "missing" is never written, so it shows how a
  // file that cannot be read is classed.
  const auto entry = [&](const std::string& name) { return SourceEntry{dir / name, name, 0, 0644, false}; };
  sparse_file(dir / "big.zip", "PK\x03\x04", 20 * kMiB);
  dir.write("doc.pdf", "%PDF-1.4 text");
  dir.write("x.gz", std::string("\x1F\x8B\x08", 3) + "text");
  dir.write("empty", "");
  dir.write("notes.txt", "plain words\n");
  write_file_bytes(dir / "tone.wav", pcm_wave(1, 16, 8192));

  const struct {
    std::string name;
    bool recompress;
    BlockGroup group;
    std::uint64_t weight;
  } cases[] = {
      {"big.zip", true, BlockGroup::binary, 120 * kMiB}, {"big.zip", false, BlockGroup::binary, 20 * kMiB},
      {"doc.pdf", true, BlockGroup::binary, 6 * 13},     {"x.gz", false, BlockGroup::binary, 7},
      {"empty", true, BlockGroup::binary, 0},            {"missing", true, BlockGroup::binary, 0},
      {"notes.txt", true, BlockGroup::text, 12},         {"tone.wav", true, BlockGroup::binary, 44 + 8192},
  };
  for (const auto& c : cases) {
    const EntryClass found = classify_entry(entry(c.name), c.recompress);
    EXPECT_EQ(found.group, c.group) << c.name;
    EXPECT_EQ(found.weight, c.weight) << c.name;
  }
  // A 20 MiB ZIP alone weighs 120 MiB at level 5: the largest dictionary.
  EXPECT_EQ(dictionary_size(classify_entry(entry("big.zip"), true).weight), 128 * kMiB);
}

// The file is 10 MiB, but only its first mebibyte holds prose and the rest reads as zeros. A
// sample of four exact copies of that prose shows that each quarter reads at most 1 MiB, and that
// with one entry every quarter starts at that entry's first byte.
TEST(TextSample, OneLargeFileGivesItsFirstMebibyteFourTimes) {
  ScratchDir dir;
  const std::vector<std::uint8_t> first = prose(kMiB);
  write_file_bytes(dir / "big.txt", first);
  std::filesystem::resize_file(dir / "big.txt", 10 * kMiB);
  const std::vector<SourceEntry> entries = {{dir / "big.txt", "big.txt", 0, 0644, false}};
  const std::vector<std::uint8_t> sample = collect_text_sample({0}, entries);
  ASSERT_EQ(sample.size(), 4 * kMiB);
  for (std::size_t q = 0; q < 4; ++q) {
    EXPECT_TRUE(std::equal(first.begin(), first.end(), sample.begin() + static_cast<std::ptrdiff_t>(q * kMiB)));
  }
}

// The expected string fits quarter q starting at position q × 5 / 4 of the five-entry order:
// positions 0, 1, 2 and 3. Position 1 is the missing file, which adds nothing, so that quarter
// starts at b just like the next one. Each quarter then runs to the end of the list.
TEST(TextSample, QuartersStartAtTheirShareOfTheGroupAndSkipMissingFiles) {
  ScratchDir dir;
  std::vector<SourceEntry> entries;
  for (const char* name : {"a", "b", "c", "d"}) {
    dir.write(name, std::string(3, name[0]));
    entries.push_back({dir / name, name, 0, 0644, false});
  }
  entries.push_back({dir / "gone", "gone", 0, 0644, false});
  const std::vector<std::uint8_t> sample = collect_text_sample({0, 4, 1, 2, 3}, entries);
  EXPECT_EQ(std::string(sample.begin(), sample.end()), "aaabbbcccddd" "bbbcccddd" "bbbcccddd" "cccddd");
}

TEST(PlanBlocks, BinaryBlockFirstThenTextBlockEachInOrder) {
  ScratchDir dir;
  dir.write("src/b.txt", "second text file\n");
  dir.write("src/A.TXT", "first text file\n");
  write_file_bytes(dir / "src/blob.bin", noise(3000));
  dir.write("src/empty", "");
  dir.make_folder("src/sub");
  const std::vector<SourceEntry> entries = walk(dir, "src");
  ASSERT_EQ(entries.size(), 6u);  // src, A.TXT, b.txt, blob.bin, empty, sub
  FakeConsole console;
  ArchiveProgress progress;
  // Entry indices come from walk: 0 src, 1 A.TXT, 2 b.txt, 3 blob.bin, 4 empty, 5 sub.
  const BlockPlan plan = plan_blocks(entries, false, true, console, progress);
  EXPECT_EQ(progress.files_done, 4u);  // the files it looked at
  const EngineSpec binary = EngineSpec::lzma2(kMiB, 3, 0, 2);
  const EngineSpec text = EngineSpec::ppmd(8, 16 * kMiB);
  const EngineSpec next = EngineSpec::continue_block();
  // continue_block marks an entry that joins the block opened before it. The binary block holds
  // both folders, then "empty" ahead of "bin". The text block holds A.TXT then b.txt. Both totals
  // are small, so the smallest dictionary and PPMd memory are chosen.
  EXPECT_EQ(plan, (BlockPlan{{0, binary}, {5, next}, {4, next}, {3, next}, {1, text}, {2, next}}));
  EXPECT_EQ(console.output_text,
            "Binary block: 4 entries, LZMA2, 1 MiB dictionary\n"
            "Text block:   2 files, PPMd order 8, 16 MiB\n");
}

TEST(PlanBlocks, OnlyTextGivesOneTextBlockAndQuietPrintsNothing) {
  ScratchDir dir;
  dir.write("notes.txt", "words\n");
  const std::vector<SourceEntry> entries = walk(dir, "notes.txt");
  FakeConsole console;
  ArchiveProgress progress;
  // The second argument set to true is what silences the summary.
  const BlockPlan plan = plan_blocks(entries, true, true, console, progress);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].spec, EngineSpec::ppmd(8, 16 * kMiB));
  EXPECT_EQ(console.output_text, "");
  // plan_single_blocks gives every index its own item with a default spec.
  EXPECT_EQ(plan_single_blocks(3), (BlockPlan{{0, {}}, {1, {}}, {2, {}}}));
}

TEST(PlanBlocks, TextThatRepeatsFarApartGoesToLzma2) {
  // Random words repeated 150 KB later: LZMA2 takes the second copy as one long match, an order-8 model
  // still pays for every symbol.
  std::string words;
  // A fixed-seed linear congruential generator makes the same text on every run. It draws a letter
  // from the top byte and adds a space when (state >> 8) % 7 is zero.
  std::uint32_t state = 7;
  while (words.size() < 150000) {
    state = state * 1664525u + 1013904223u;
    words.push_back(static_cast<char>('a' + (state >> 24) % 26));
    if ((state >> 8) % 7 == 0) words.push_back(' ');
  }
  ScratchDir dir;
  // The same 150 KB run appears twice, so the second copy starts 150 KB after the first.
  dir.write("twice.txt", words + "\n" + words + "\n");
  const std::vector<SourceEntry> entries = walk(dir, "twice.txt");
  FakeConsole console;
  ArchiveProgress progress;
  const BlockPlan plan = plan_blocks(entries, false, true, console, progress);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].spec, EngineSpec::lzma2(kMiB, 4, 0, 0));
  // The summary still calls this a text block, though its engine is LZMA2.
  EXPECT_EQ(console.output_text, "Text block:   1 files, LZMA2, 1 MiB dictionary\n");
}

}  // namespace
}  // namespace dorvex
