/*
 * Tests the bounded piece stream that make_reply_stream creates between a StreamWriter and a
 * StreamReader, and the streamed_reply built on it. A writer takes an empty piece, fills it and
 * sends it, and the reader waits for items that are a piece, finished or failed. The tests check
 * that a writer stops at kPiecesInFlight pieces until the reader reads, and that dropping the
 * reader releases a waiting writer. They also check that each way of ending reaches the reader,
 * and that an exception in streamed_reply's body becomes a failed item after the pieces already
 * sent.
 */
#include "lib/reply_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "fsops/fs_error.h"
#include "lib/streamed_reply.h"
#include "support/bridge_harness.h"
#include "support/failure_text.h"
#include "support/patience.h"

namespace qv {
namespace {

using Kind = StreamReader::Item::Kind;
using namespace std::chrono_literals;

// Sends `count` pieces, each filled with its number, counting the pieces it got hold of.
void send_numbered(StreamWriter& writer, int count, std::atomic<int>& taken) {
  for (int i = 0; i < count; ++i) {
    auto piece = writer.empty_piece();
    // With no piece given, the writer returns without finishing; in the second test this is how
    // the writer stops once the reader is gone.
    if (!piece) return;
    // The count rises only after a piece is obtained, so `taken` shows how far the writer got
    // before it had to wait.
    ++taken;
    // Piece i carries the byte i, which lets the reader check the order of arrival.
    piece->room()[0] = static_cast<std::uint8_t>(i);
    piece->set_size(1);
    writer.send(std::move(*piece));
  }
  writer.finish();
}

TEST(ReplyStream, AWriterWaitsForThePageAndItsPiecesArriveInOrder) {
  auto [writer, reader] = make_reply_stream(10);
  std::atomic<int> taken = 0;
  std::thread producer([&, writer = std::move(writer)]() mutable { send_numbered(writer, 10, taken); });
  const auto end = std::chrono::steady_clock::now() + testing::kPatience;
  // Waits, up to kPatience, for the writer to take the pieces the stream lets it hold while
  // nothing is read.
  while (taken < static_cast<int>(kPiecesInFlight) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1ms);
  }
  // A writer that went on would take more within this while; a slow machine only makes the check weaker.
  std::this_thread::sleep_for(200ms);
  // With nothing read yet, the writer must stop at exactly kPiecesInFlight pieces.
  EXPECT_EQ(taken, static_cast<int>(kPiecesInFlight)) << "a reader that does not read holds the writer";

  std::vector<int> got;
  // Each read frees room, so the held writer resumes and all ten pieces arrive before the finished
  // item.
  for (auto item = reader->wait(testing::kPatience); item.kind != Kind::finished; item = reader->wait(testing::kPatience)) {
    ASSERT_EQ(item.kind, Kind::piece);
    got.push_back(item.piece->bytes()[0]);
  }
  producer.join();
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(taken, 10);
}

TEST(ReplyStream, AReaderThatGoesAwayStopsTheWriter) {
  auto [writer, reader] = make_reply_stream(100);
  std::atomic<int> taken = 0;
  std::thread producer([&, writer = std::move(writer)]() mutable { send_numbered(writer, 100, taken); });
  // One piece read shows the writer has started; dropping the reader must then wake a writer that
  // waits for room.
  EXPECT_EQ(reader->wait(testing::kPatience).kind, Kind::piece);
  reader.reset();
  producer.join();  // would hang if the writer still waited for room
  // The writer may hold kPiecesInFlight pieces plus the one freed by the single read, so no more
  // than kPiecesInFlight + 1 are taken.
  EXPECT_LE(taken, static_cast<int>(kPiecesInFlight) + 1);
}

TEST(ReplyStream, EveryWayOfEndingReachesTheReader) {
  // Makes a stream, ends it with the given action and collects it as a Reply.
  const auto ended = [](auto finish) {
    auto [writer, reader] = make_reply_stream(0);
    finish(writer);
    return testing::collect_stream(Reply::stream(reader));
  };
  EXPECT_TRUE(ended([](StreamWriter& w) { w.finish(); }).ok());
  EXPECT_EQ(testing::failure_text(ended([](StreamWriter& w) { w.fail(Failure(FailureKind::access_denied)); }).failure()),
            R"({"kind":"accessDenied"})");
  // A writer destroyed without finish or fail, here moved into a local that goes out of scope,
  // ends the stream as readCut.
  EXPECT_EQ(testing::failure_text(ended([](StreamWriter& w) { StreamWriter gone = std::move(w); }).failure()),
            R"({"kind":"readCut"})");
}

TEST(StreamedReply, AFailureAfterThePiecesHaveGoneOutEndsTheStreamWithItsText) {
  TaskRuntime runtime(4);
  // Three pieces are expected but two are sent before the throw; the stream still ends with the
  // failure and not as a cut.
  const Reply reply = streamed_reply(runtime, 3 * kPieceSize, [](StreamWriter& out) {
    for (int i = 0; i < 2; ++i) {
      auto piece = out.empty_piece();
      piece->set_size(kPieceSize);
      out.send(std::move(*piece));
    }
    throw FsError::system(EIO);
  });
  ASSERT_TRUE(reply.is_stream());
  // expected_size is the size given to streamed_reply, whatever was actually sent.
  EXPECT_EQ(reply.stream()->expected_size(), 3 * kPieceSize);
  std::size_t pieces = 0;
  auto item = reply.stream()->wait(testing::kPatience);
  for (; item.kind == Kind::piece; item = reply.stream()->wait(testing::kPatience)) ++pieces;
  EXPECT_EQ(pieces, 2u);
  // The FsError with EIO is carried as an ioError failure on the last item.
  EXPECT_EQ(item.kind, Kind::failed);
  ASSERT_TRUE(item.error);
  EXPECT_EQ(testing::failure_text(*item.error), R"({"kind":"ioError"})");
}

}  // namespace
}  // namespace qv
