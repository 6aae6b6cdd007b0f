// Replies of raw bytes too large to hold at once: the reply goes to the transport at once, and its bytes follow
// piece by piece as a blocking job writes them.
#pragma once

#include <functional>

#include "lib/reply.h"
#include "lib/task_runtime.h"

namespace qv {

// Runs `produce` as a blocking job of its own, which writes the stream and ends when the bytes are all sent or
// the reader has gone; what `produce` throws ends the stream with the command's failure text.
Reply streamed_reply(TaskRuntime& runtime, std::uint64_t expected_size, std::function<void(StreamWriter&)> produce);

}  // namespace qv
