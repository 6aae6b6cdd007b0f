#include "shell/batch_frames.h"

namespace qv {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Takes one length-prefixed part from the front of `rest`.
std::optional<std::string_view> take_part(std::string_view& rest) {
  if (rest.size() < 4) return std::nullopt;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
  rest.remove_prefix(4);
  if (rest.size() < length) return std::nullopt;
  const std::string_view part = rest.substr(0, length);
  rest.remove_prefix(length);
  return part;
}

char reply_kind(const Reply& reply) { return !reply.ok() ? 'E' : reply.is_bytes() ? 'B' : 'J'; }

}  // namespace

std::optional<std::vector<BatchedCall>> read_batch(std::string_view body) {
  std::vector<BatchedCall> calls;
  while (!body.empty()) {
    const auto name = take_part(body);
    if (!name) return std::nullopt;
    const auto arguments = take_part(body);
    if (!arguments) return std::nullopt;
    calls.push_back({std::string(*name), std::string(*arguments)});
  }
  return calls;
}

std::string channel_frame(std::uint32_t channel, std::string_view message) {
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
  const std::string body = reply.body_text();
  put_u32(frame, static_cast<std::uint32_t>(body.size()));
  return frame.append(body);
}

}  // namespace qv
