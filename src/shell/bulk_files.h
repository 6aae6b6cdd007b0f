// The window's side of the bulk way (bulk_messages.h), free of WebKit: a call read from its message's parts, and
// the sealed memory file that carries a reply back. The checks are those of the other ways in: sizes here, the
// invoke key in the bridge.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "base/unique_fd.h"
#include "common/cancel_flag.h"
#include "lib/command_call.h"
#include "lib/reply.h"
#include "lib/reply_stream.h"
#include "shell/call_limits.h"

namespace qv {

struct BulkRequest {
  std::string name;
  std::string key;
  std::string content_type;
  Headers headers;  // lower-case names
  std::string body;
};

// The call in a message: its name, its headers as a JSON object of texts, and its body file (-1 for none, an
// empty body). Answers the reason when the call is malformed, its body is too large or cannot be read.
std::variant<BulkRequest, std::string> read_bulk_request(std::string_view name, std::string_view headers_json,
                                                         int body_fd);

// A reply that is not a stream as its frame in a sealed memory file. Throws std::system_error.
dorvex::UniqueFd reply_file(const Reply& reply);

// A streamed reply read to its end into a sealed memory file, on the calling thread (a blocking one): 'B' and
// the bytes, or 'E' and the failure when the reading failed part-way. Stops early and answers no file when
// `gone` is set (the page that asked went away). Throws std::system_error.
dorvex::UniqueFd stream_reply_file(StreamReader& reader, const CancelFlag& gone);

}  // namespace qv
