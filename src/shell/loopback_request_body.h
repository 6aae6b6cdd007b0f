// A command's request body, taken in as libsoup reads it: each piece libsoup hands over is appended once to one
// buffer of the announced length, and the call then takes that buffer over. libsoup keeps none of the body, so
// nothing is flattened or copied again on the way to the command. A text body that no call takes (its connection
// ended first) is wiped as a parsed one is. Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>

#include "shell/bridge.h"

namespace qv {

// From now on the body of `message` (an admitted command that announced `length` bytes) goes into one buffer:
// bytes when `raw`, text for JSON arguments and batches. The buffer lives with the message until it is taken.
void collect_request_body(SoupServerMessage* message, std::uint64_t length, bool raw);

// The whole body once libsoup has read it; empty text when none was collected.
CallBody take_request_body(SoupServerMessage* message);

}  // namespace qv
