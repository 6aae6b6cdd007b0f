// Plain text, reconstruction record and Deflate bytes saved from the first good build. The records are a
// stored format: every later build must rebuild the very same bytes from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "stream_processor.h"
#include "support/external_tools.h"

namespace deflate_rebuild {
namespace {

namespace fs = std::filesystem;

TEST(FrozenTriples, EverySavedRecordRebuildsItsStream) {
  const fs::path folder = fs::path(DEFLATE_REBUILD_FIXTURES) / "frozen";
  int triples = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    if (item.path().extension() != ".deflate") continue;
    const fs::path base = item.path().parent_path() / item.path().stem();
    SCOPED_TRACE(base.filename().string());
    const auto plain = testing::read_file(fs::path(base).concat(".plain"));
    const auto record = testing::read_file(fs::path(base).concat(".record"));
    const auto deflate = testing::read_file(item.path());
    EXPECT_EQ(recreate_deflate_stream(plain, record, deflate.size()), deflate);
    ++triples;
  }
  // zlib at several settings, stored, Huffman-only, flushed RLE and zopfli
  EXPECT_EQ(triples, 8);
}

}  // namespace
}  // namespace deflate_rebuild
