/*
 * Reads a batch request body into named calls and writes the answer frames that carry channel
 * messages and replies back to the page. A separate count of line feeds lets an oversized batch be
 * refused before any of it is parsed.
 */
#include "shell/batch_frames.h"

#include <algorithm>

namespace qv {
namespace {

// Writes little-endian, so 0x00000105 becomes the bytes 05 01 00 00.
void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Takes one line from the front of `rest`; nullopt when no line feed ends it.
std::optional<std::string_view> take_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

char reply_kind(const Reply& reply) {
  // A failed reply and a reply read in pieces are both marked 'E'.
  return !reply.ok() || reply.is_stream() ? 'E' : reply.is_bytes() ? 'B' : 'J';
}

}  // namespace

std::optional<std::vector<BatchedCall>> read_batch(std::string_view body) {
  std::vector<BatchedCall> calls;
  // An empty body is a batch of zero calls. A name or arguments line that lacks its closing line
  // feed rejects the whole body.
  while (!body.empty()) {
    const auto name = take_line(body);
    if (!name) return std::nullopt;
    const auto arguments = take_line(body);
    if (!arguments) return std::nullopt;
    calls.push_back({std::string(*name), std::string(*arguments)});
  }
  return calls;
}

bool has_too_many_calls(std::string_view body) {
  // Each call ends in two line feeds, so more than 2048 of them means more than 1024 calls;
  // exactly 2048 is allowed.
  return static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) > 2 * kMostBatchCalls;
}

std::string too_many_calls_text() {
  return "The request is too large (at most " + std::to_string(kMostBatchCalls) + " calls in one batch).";
}

std::string channel_frame(std::uint32_t channel, std::string_view message) {
  // Channel 5 with "{}" makes 11 bytes: 'M', then 05 00 00 00, then 02 00 00 00, then the two
  // message characters.
  std::string frame(1, 'M');
  put_u32(frame, channel);
  put_u32(frame, static_cast<std::uint32_t>(message.size()));
  return frame.append(message);
}

std::string reply_frame(std::uint32_t index, const Reply& reply) {
  std::string frame(1, 'R');
  put_u32(frame, index);
  frame.push_back(reply_kind(reply));
  if (reply.ok() && reply.is_bytes()) {
    put_u32(frame, static_cast<std::uint32_t>(reply.data().size()));
    return frame.append(reinterpret_cast<const char*>(reply.data().data()), reply.data().size());
  }
  // A reply read in pieces needs a request of its own; its reading stops when the reply is let go.
  const std::string body = reply.ok() && reply.is_stream()
                               ? json_text(Json("This reply cannot travel in a batch."))
                               : reply.body_text();
  put_u32(frame, static_cast<std::uint32_t>(body.size()));
  return frame.append(body);
}

}  // namespace qv
