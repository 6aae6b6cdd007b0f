// Several command calls carried in one request, and the frames their answers travel in (the page's
// web/src/shell/batch_frames.ts reads them). Request body, per call: the name, a line feed, the JSON arguments
// (which hold no line feed), a line feed. Answer frames: 'M', channel (u32 LE), length (u32 LE), JSON message;
// 'R', call index (u32 LE), 'J' | 'B' | 'E', length (u32 LE), body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/reply.h"

namespace qv {

// The command name a batch request goes to; no command has a name that starts with a colon.
inline constexpr std::string_view kBatchCommand = ":batch";
inline constexpr std::string_view kBatchType = "application/x-quorvastile-batch";

// The most calls one batch may carry (the page sends at most this many); a batch of more is refused whole.
inline constexpr std::size_t kMostBatchCalls = 1024;

struct BatchedCall {
  std::string name;
  std::string arguments;  // JSON text, parsed by the dispatcher like a single call's
};

// The calls of a batch body in order; nullopt when the body is not made of whole calls.
std::optional<std::vector<BatchedCall>> read_batch(std::string_view body);
// Whether the body holds more than kMostBatchCalls calls; looked at before anything of it is read.
bool has_too_many_calls(std::string_view body);
// The refusal of such a batch.
std::string too_many_calls_text();

std::string channel_frame(std::uint32_t channel, std::string_view message);
std::string reply_frame(std::uint32_t index, const Reply& reply);

}  // namespace qv
