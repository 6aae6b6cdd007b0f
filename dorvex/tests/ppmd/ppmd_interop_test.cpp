// Our PPMd streams against independent zip tools: 7-Zip (7zz) and libarchive (bsdtar).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/ppmd_test_data.h"
#include "support/ppmd_zip.h"

namespace dorvex {
namespace {

using testing::command_output;
using testing::first_ppmd_member;
using testing::ppmd_decode_all;
using testing::ppmd_encode_all;
using testing::read_file;
using testing::varied_text;
using testing::write_file;

// Wraps a path in single quotes, so spaces in scratch paths survive the shell command.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

TEST(PpmdInterop, ZipToolsExtractOurStreamsByteExactly) {
  struct Case {
    std::vector<std::uint8_t> plain;
    unsigned order;
    unsigned memory_mib;
  };
  // The 1 MiB case at a 1 MiB model forces restarts. The other cases cover orders 16 and 2 and an
  // empty member.
  const std::vector<Case> cases = {
      {varied_text(1u << 20, 21), 8, 1},  // restarts several times
      {varied_text(200000, 22), 16, 16},
      {varied_text(100000, 23), 2, 1},
      {{}, 6, 1},
  };
  dorvex::testing::ScratchDir folder;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    // Memory is given in MiB and shifted to bytes, so 16 becomes 16 << 20.
    const std::vector<std::uint8_t> stream = ppmd_encode_all({c.order, c.memory_mib << 20}, c.plain);
    const auto zip = folder.path() / ("ours" + std::to_string(i) + ".zip");
    write_file(zip, testing::zip_with_ppmd_member("member.txt", c.plain, c.order, c.memory_mib, stream));

    // 7zz t tests the archive; -bso0 and -bsp0 silence its normal output and progress lines.
    EXPECT_NO_THROW(command_output("7zz t -bso0 -bsp0 " + quoted(zip)));
    const auto extracted = folder.path() / ("x" + std::to_string(i));
    // Each case extracts into its own folder, x followed by its index, so files from earlier cases
    // cannot satisfy a later check.
    command_output("7zz x -bso0 -bsp0 -o" + quoted(extracted) + " " + quoted(zip));
    EXPECT_EQ(read_file(extracted / "member.txt"), c.plain) << "7zz x";
    // bsdtar -xOf writes the member's bytes to standard output, which are compared as captured.
    EXPECT_EQ(command_output("bsdtar -xOf " + quoted(zip)), c.plain) << "bsdtar";
  }
}

// 7-Zip at level 5 restarts the model when its memory runs out, as ours does.
std::vector<std::uint8_t> zip_by_7zip(const dorvex::testing::ScratchDir& folder, const std::vector<std::uint8_t>& plain,
                                      unsigned order, const std::string& memory) {
  // plain.txt is overwritten for each call. The archive name carries order and memory, so 7zz a
  // never adds to a ZIP left by an earlier case.
  const auto source = folder.path() / "plain.txt";
  const auto zip = folder.path() / ("theirs-" + std::to_string(order) + "-" + memory + ".zip");
  write_file(source, plain);
  command_output("7zz a -bso0 -bsp0 -tzip -mx=5 -mm=PPMd -mo=" + std::to_string(order) + " -mmem=" + memory +
                 " " + quoted(zip) + " " + quoted(source));
  return read_file(zip);
}

// For each setting, the ZIP member 7-Zip writes must carry the requested order and memory, a
// restore method of 0 and the right plain size. Our decoder must then give back the text, and our
// encoder must give back the identical stream.
TEST(PpmdInterop, DecodesAndReproduces7ZipStreams) {
  struct Case {
    unsigned order;
    const char* memory;
    std::size_t size;
  };
  const Case cases[] = {{8, "16m", 2u << 20}, {2, "1m", 300000}, {5, "2m", 400000}, {16, "1m", 500000}};
  dorvex::testing::ScratchDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order) + ", memory " + c.memory);
    const std::vector<std::uint8_t> plain = varied_text(c.size, 30 + c.order);
    const testing::ZipPpmdMember member = first_ppmd_member(zip_by_7zip(folder, plain, c.order, c.memory));
    ASSERT_EQ(member.order, c.order);
    // std::stoul reads the leading digits of memory, so "16m" gives 16.
    ASSERT_EQ(member.memory_mib, std::stoul(c.memory)) << "7-Zip shrank the model for this input";
    ASSERT_EQ(member.restore_method, 0u);
    ASSERT_EQ(member.plain_size, plain.size());

    const PpmdParams params{member.order, member.memory_mib << 20};
    EXPECT_TRUE(ppmd_decode_all(params, member.stream) == plain);
    EXPECT_TRUE(ppmd_encode_all(params, plain) == member.stream);
  }
}

// About 8.25 MiB of text in a 1 MiB model forces many restarts. A byte-equal stream shows that
// every restart falls at the same symbol as in 7-Zip's.
TEST(PpmdInterop, RestartsExactlyWhere7ZipRestarts) {
  dorvex::testing::ScratchDir folder;
  const std::vector<std::uint8_t> plain = varied_text((8u << 20) + (256u << 10), 41);
  const testing::ZipPpmdMember member = first_ppmd_member(zip_by_7zip(folder, plain, 8, "1m"));
  ASSERT_EQ(member.memory_mib, 1u);
  ASSERT_EQ(member.restore_method, 0u);

  const PpmdParams params{member.order, 1u << 20};
  const std::vector<std::uint8_t> ours = ppmd_encode_all(params, plain);
  EXPECT_EQ(ours.size(), member.stream.size());
  // The four-iterator std::mismatch stops at the shorter range, so the reported offset stays valid
  // when the sizes differ.
  EXPECT_TRUE(ours == member.stream) << "first difference at byte "
                                     << std::mismatch(ours.begin(), ours.end(), member.stream.begin(),
                                                      member.stream.end()).first - ours.begin();
  EXPECT_TRUE(ppmd_decode_all(params, member.stream) == plain);
}

}  // namespace
}  // namespace dorvex
