/*
 * Tests the bulk call path over file descriptors. read_bulk_request reads a call's headers JSON
 * and its body from a file, reply_file writes a reply frame into a sealed memory file, and
 * stream_reply_file drains a StreamReader into such a file. contents reads with pread from offset
 * 0, so the position left by earlier writes does not matter.
 */
#include "shell/bulk_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <thread>

namespace qv {
namespace {

std::string contents(const dorvex::UniqueFd& file) {
  std::string out;
  char buffer[65536];
  // The loop ends when pread returns 0 at end of file or a negative value on failure.
  for (off_t at = 0;;) {
    const ssize_t n = pread(file.get(), buffer, sizeof buffer, at);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

dorvex::UniqueFd memory_file(std::string_view bytes) {
  // MFD_CLOEXEC keeps the descriptor from passing to started programs.
  dorvex::UniqueFd file(memfd_create("test-body", MFD_CLOEXEC));
  EXPECT_EQ(write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return file;
}

// Sends `pieces` pieces of `fill`, then ends as told.
void send_pieces(StreamWriter& writer, int pieces, char fill, bool fail) {
  for (int i = 0; i < pieces; ++i) {
    auto piece = writer.empty_piece();
    if (!piece) return;
    // Filling the whole room gives full kPieceSize pieces made only of the fill byte.
    std::ranges::fill(piece->room(), static_cast<std::uint8_t>(fill));
    piece->set_size(kPieceSize);
    writer.send(std::move(*piece));
  }
  if (fail)
    writer.fail(Failure::fault("read failed"));
  else writer.finish();
}

TEST(BulkFiles, ACallIsReadWithItsHeadersInLowerCaseAndItsBody) {
  const auto body = memory_file("{\"drive\":\"C\"}");
  // Header names arrive in mixed case and are kept in lower case in `headers`; the key and content
  // type come from their headers.
  auto read = read_bulk_request("fs_read", R"({"Content-Type":"application/json","x-qv-key":"k","X-Tbrx":"t"})",
                                body.get());
  ASSERT_TRUE(std::holds_alternative<BulkRequest>(read));
  const auto& request = std::get<BulkRequest>(read);
  EXPECT_EQ(request.name, "fs_read");
  EXPECT_EQ(request.key, "k");
  EXPECT_EQ(request.content_type, "application/json");
  EXPECT_EQ(request.headers.at("x-tbrx"), "t");
  EXPECT_EQ(request.body, "{\"drive\":\"C\"}");
}

TEST(BulkFiles, MalformedOrTooLargeCallsAreRefused) {
  struct Case {
    const char* headers;
    std::size_t body;
    const char* refusal;
  };
  // Headers that are not an object, an object without the expected headers, or text that is not
  // JSON are malformed. A raw body or a JSON body one byte over its limit is too large.
  for (const Case& c : {Case{"[]", 0, "Malformed call."}, Case{R"({"a":1})", 0, "Malformed call."},
                        Case{"{", 0, "Malformed call."},
                        Case{R"({"Content-Type":"application/octet-stream"})", kLargestRawBody + 1,
                             "The call's body is too large."},
                        Case{R"({"Content-Type":"application/json"})", kLargestArguments + 1,
                             "The call's body is too large."}}) {
    const auto body = memory_file(std::string(c.body, 'x'));
    const auto read = read_bulk_request("fs_write", c.headers, body.get());
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.headers;
    EXPECT_EQ(std::get<std::string>(read), c.refusal) << c.headers;
  }
  // A raw body of exactly kLargestRawBody is still accepted.
  const auto body = memory_file(std::string(kLargestRawBody, 'x'));
  EXPECT_TRUE(std::holds_alternative<BulkRequest>(
      read_bulk_request("fs_write", R"({"Content-Type":"application/octet-stream"})", body.get())));
}

TEST(BulkFiles, RepliesAreTheirFrameInASealedFile) {
  // A reply file holds only the frame: a kind letter and the payload, with no length.
  EXPECT_EQ(contents(reply_file(Reply::value(Json{{"a", 1}}))), "J{\"a\":1}");
  EXPECT_EQ(contents(reply_file(Reply::bytes(Bytes{1, 2}))), std::string("B\x01\x02", 3));
  EXPECT_TRUE(contents(reply_file(Reply::error(Failure::fault("no")))).starts_with("E{"));
  const auto file = reply_file(Reply::value(nullptr));
  // The file is sealed against shrinking, and a write to it fails.
  EXPECT_NE(fcntl(file.get(), F_GET_SEALS) & F_SEAL_SHRINK, 0);
  EXPECT_LT(write(file.get(), "x", 1), 0) << "the page's copy cannot change";
}

TEST(BulkFiles, AStreamIsReadWholeAndAFailurePartWayLeavesOnlyTheError) {
  for (const bool fail : {false, true}) {
    // Three pieces are expected but six are sent; the file must take all that arrives.
    auto [writer, reader] = make_reply_stream(3 * kPieceSize);
    std::thread producer([&, writer = std::move(writer)]() mutable { send_pieces(writer, 6, 'z', fail); });
    // Reads until the stream ends, so it runs while the producer is still sending.
    const auto file = stream_reply_file(*reader, std::make_shared<dorvex::JobControl>());
    producer.join();
    const std::string got = contents(file);
    if (fail) {
      // On failure, the bytes already read are dropped and the file holds only an error frame,
      // well under 200 bytes.
      EXPECT_TRUE(got.starts_with("E{")) << got.substr(0, 20);
      EXPECT_NE(got.find("read failed"), std::string::npos);
      EXPECT_LT(got.size(), 200u);
    } else {
      EXPECT_EQ(got, "B" + std::string(6 * kPieceSize, 'z'));
    }
  }
}

TEST(BulkFiles, APageThatGoesAwayStopsTheReading) {
  auto [writer, reader] = make_reply_stream(kPieceSize);
  const auto gone = std::make_shared<dorvex::JobControl>();
  // An endless stream: only the page's going can end it.
  std::thread producer([&, writer = std::move(writer)]() mutable {
    while (auto piece = writer.empty_piece()) {
      piece->set_size(1);
      writer.send(std::move(*piece));
      // The control is cancelled after each piece; the reading must notice and stop, and once the
      // reader is gone the producer's loop ends.
      gone->cancel();
    }
  });
  // No file is given back once the page's control is cancelled.
  EXPECT_FALSE(stream_reply_file(*reader, gone));
  producer.join();
}

}  // namespace
}  // namespace qv
