/*
 * Checks gzip_text against zlib's own inflate: the output starts with the gzip header bytes and
 * unpacks to the input, for empty, one-byte and long texts, and it shrinks a repetitive listing to
 * under a quarter of its size.
 */
#include "shell/gzip_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace qv {
namespace {

// zlib's own inflate, reading the gzip wrapper.
std::string gunzip(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  z_stream stream{};
  // A window of 15 plus 16 makes zlib read the gzip wrapper instead of the zlib one.
  inflateInit2(&stream, 15 + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  // Any inflate error or a size mismatch gives a marker that none of the tested texts equals.
  return result == Z_STREAM_END && stream.total_out == size ? out : "<damaged>";
}

TEST(GzipText, IsAGzipStreamOfTheTextAndSmallerForAListing) {
  std::string listing = R"({"names":[)";
  for (int i = 0; i < 20'000; ++i) listing += "\"file-" + std::to_string(i) + ".dat\",";
  listing += "\"last\"]}";
  for (const std::string& text : {std::string(), std::string("x"), listing}) {
    const std::string packed = gzip_text(text);
    // 18 bytes is the smallest gzip stream, a 10-byte header and an 8-byte trailer.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(gunzip(packed, text.size()), text);
  }
  EXPECT_LT(gzip_text(listing).size() * 4, listing.size());
}

}  // namespace
}  // namespace qv
