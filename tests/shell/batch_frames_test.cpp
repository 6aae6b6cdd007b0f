/*
 * Tests batch framing. read_batch splits a body of name and arguments lines into calls, and
 * has_too_many_calls caps a batch. channel_frame and reply_frame encode outgoing messages as a tag
 * byte, little-endian four-byte numbers and a payload.
 */
#include "shell/batch_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/reply_stream.h"

namespace qv {
namespace {

using namespace std::string_literals;

TEST(BatchFrames, ReadsWholeCallsAndRefusesCutOnes) {
  // Each call is two newline-ended lines, a name then its arguments; an empty arguments line stays
  // empty.
  const std::string body = "fs_copy\n{\"op\":1}\nfs_op_done\n\n";
  const auto calls = read_batch(body);
  ASSERT_TRUE(calls);
  ASSERT_EQ(calls->size(), 2u);
  EXPECT_EQ((*calls)[0].name, "fs_copy");
  EXPECT_EQ((*calls)[0].arguments, R"({"op":1})");
  EXPECT_EQ((*calls)[1].name, "fs_op_done");
  EXPECT_EQ((*calls)[1].arguments, "");
  EXPECT_TRUE(read_batch("")->empty());
  // A body missing its last newline or an arguments line is refused whole, not partly read.
  for (const std::string& cut : {body.substr(0, body.size() - 1), "fs_copy\n"s, "fs_copy"s}) {
    EXPECT_FALSE(read_batch(cut)) << cut;
  }
}

TEST(BatchFrames, HoldsAtMostTheCallsThePageSends) {
  const auto calls = [](std::size_t count) {
    std::string body;
    for (std::size_t i = 0; i < count; ++i) body += "fs_op_done\n{\"op\":1}\n";
    return body;
  };
  EXPECT_FALSE(has_too_many_calls(calls(kMostBatchCalls)));
  EXPECT_TRUE(has_too_many_calls(calls(kMostBatchCalls + 1)));
  // A 4 MiB body of bare newlines is also reported as too many calls.
  EXPECT_TRUE(has_too_many_calls(std::string(4u << 20, '\n')));
  EXPECT_EQ(kMostBatchCalls, 1024u);
  EXPECT_EQ(too_many_calls_text(), "The request is too large (at most 1024 calls in one batch).");
}

TEST(BatchFrames, TagsMessagesByChannelAndRepliesByIndex) {
  // A message frame is M, the channel in four little-endian bytes, the payload length in four
  // bytes, then the payload.
  EXPECT_EQ(channel_frame(0x01020304, "[1]"), "M\x04\x03\x02\x01\x03\0\0\0[1]"s);
  // A reply frame is R, the call index in four bytes, a kind letter J, E or B, a four-byte length
  // and the payload; an error goes as a JSON string.
  EXPECT_EQ(reply_frame(2, Reply::value(Json(true))), "R\x02\0\0\0J\x04\0\0\0true"s);
  EXPECT_EQ(reply_frame(0, Reply::error("Not found")), "R\0\0\0\0E\x0b\0\0\0\"Not found\""s);
  EXPECT_EQ(reply_frame(1, Reply::bytes(Bytes{0, 255})), "R\x01\0\0\0B\x02\0\0\0\0\xff"s);
  // A reply read in pieces cannot share the stream: its call fails alone.
  auto [writer, reader] = make_reply_stream(10);
  const std::string refused = reply_frame(3, Reply::stream(reader));
  EXPECT_EQ(refused.substr(0, 6), "R\x03\0\0\0E"s);
  // Bytes 6 to 9 hold the length, so the error text starts at offset 10.
  EXPECT_EQ(refused.substr(10), "\"This reply cannot travel in a batch.\""s);
}

}  // namespace
}  // namespace qv
