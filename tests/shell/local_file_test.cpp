/*
 * Tests local file serving. answer_range turns an optional Range header and a file size into a
 * status, a first byte and a length, and local_file_headers builds the response headers for a type
 * and such an answer. open_local_file admits only existing regular files named by an absolute
 * path, and read_file_part reads a span of an open descriptor.
 */
#include "shell/local_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(LocalFile, RangeAnswers) {
  struct Case {
    const char* header;
    int status;
    std::uint64_t first;
    std::uint64_t length;
  };
  constexpr std::uint64_t size = 1000;
  for (const Case& c : {
           // A single range gives 206, with an open end or a suffix clipped to the file. A start
           // at or past the end, or a zero-length suffix, gives 416. Reversed, multiple, non-byte
           // and unreadable ranges are ignored and answer the whole file with 200.
           Case{nullptr, 200, 0, 1000},        Case{"bytes=0-", 206, 0, 1000},     Case{"bytes=10-19", 206, 10, 10},
           Case{"bytes=990-5000", 206, 990, 10}, Case{"bytes=-100", 206, 900, 100}, Case{"bytes=-5000", 206, 0, 1000},
           Case{"bytes=1000-", 416, 0, 0},     Case{"bytes=-0", 416, 0, 0},        Case{"bytes=5-2", 200, 0, 1000},
           Case{"bytes=1-2,4-5", 200, 0, 1000}, Case{"items=1-2", 200, 0, 1000},   Case{"bytes=x-2", 200, 0, 1000},
           Case{"bytes=-", 200, 0, 1000},
       }) {
    const auto header = c.header ? std::optional<std::string_view>(c.header) : std::nullopt;
    const RangeAnswer answer = answer_range(header, size);
    EXPECT_EQ(answer.status, c.status) << (c.header ? c.header : "none");
    EXPECT_EQ(answer.first, c.first) << (c.header ? c.header : "none");
    EXPECT_EQ(answer.length, c.length) << (c.header ? c.header : "none");
  }
  EXPECT_EQ(answer_range("bytes=0-", 100u << 20).length, 8u << 20);  // long parts are cut, the client asks again
  // An empty file can satisfy no range, not even bytes=0-.
  EXPECT_EQ(answer_range("bytes=0-", 0).status, 416);
}

TEST(LocalFile, HeadersKeepTheFileInItsOwnSandboxedType) {
  // The answer is status, first and length: here bytes 10 to 19 of a 1000-byte file.
  const HeaderList part = local_file_headers("video/mp4", {206, 10, 10}, 1000);
  const HeaderList expected = {{"Content-Type", "video/mp4"},          {"X-Content-Type-Options", "nosniff"},
                               {"Content-Security-Policy", "sandbox"}, {"Accept-Ranges", "bytes"},
                               {"Cache-Control", "no-store"},          {"Content-Range", "bytes 10-19/1000"}};
  EXPECT_EQ(part, expected);
  EXPECT_EQ(local_file_headers("image/png", {416, 0, 0}, 7).back(),
            (std::pair<std::string, std::string>{"Content-Range", "bytes */7"}));
  // The browser's PDF viewer draws nothing in a sandbox; types that can run script keep theirs.
  const auto sandboxed = [](std::string_view type) {
    const HeaderList headers = local_file_headers(type, {200, 0, 7}, 7);
    return std::ranges::count(headers, std::pair<std::string, std::string>{"Content-Security-Policy", "sandbox"});
  };
  EXPECT_EQ(sandboxed("application/pdf"), 0);
  for (const char* type : {"text/html", "image/svg+xml", "application/xml", "application/octet-stream"}) {
    EXPECT_EQ(sandboxed(type), 1) << type;
  }
}

TEST(LocalFile, OnlyRegularFilesByAbsolutePathAreServed) {
  testing::TempDir dir;
  const auto picture = dir.path() / "photo.JPG";
  std::ofstream(picture) << "0123456789";
  auto opened = open_local_file(picture.string());
  ASSERT_TRUE(std::holds_alternative<LocalFile>(opened));
  const auto& file = std::get<LocalFile>(opened);
  EXPECT_EQ(file.size, 10u);
  // The upper-case extension still maps to image/jpeg.
  EXPECT_EQ(file.content_type, "image/jpeg");
  const Bytes part = read_file_part(file.fd.get(), 7, 10);  // reads what there is
  EXPECT_EQ(std::string(part.begin(), part.end()), "789");

  const auto fifo = dir.path() / "pipe.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    int status;
  };
  // A folder and a pipe exist but are not regular files, so they get 403; a missing, relative or
  // empty path gets 404.
  for (const Case& c : {Case{dir.path().string(), 403}, Case{fifo.string(), 403},
                        Case{(dir.path() / "missing.png").string(), 404}, Case{"relative/photo.JPG", 404},
                        Case{"", 404}}) {
    const auto refused = open_local_file(c.path);
    ASSERT_TRUE(std::holds_alternative<LocalFileRefusal>(refused)) << c.path;
    EXPECT_EQ(std::get<LocalFileRefusal>(refused).status, c.status) << c.path;
  }
}

}  // namespace
}  // namespace qv
