// A connection as libsoup is handed it, whose input never yields bytes past the end of the request's head while
// the head is read. libsoup keeps what it reads for a head in a buffer of its own, which it frees unwiped: bounded
// so, a command's body, which may hold a password, reaches only the buffers that read the body, which the server
// wipes (loopback_request_body.h). Writing and closing are the connection's own. Main thread only.
#pragma once

#include <gio/gio.h>

namespace qv {

// A new stream over `connection`, holding a reference to it; the caller owns the result.
GIOStream* head_bounded_stream(GSocketConnection* connection);

}  // namespace qv
