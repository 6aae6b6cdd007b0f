// The loopback server's answer to one local-file request, made on the blocking pool: the message is paused
// while the file is looked at, opened and read, one piece at a time as the connection takes them, so a slow or
// hung mount, a FIFO or a device never holds the main loop. Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <string>

#include "shell/core_host.h"

namespace qv {

// `path` is the absolute path the page asked for. Answers 200 or 206 with the local-file headers, 416, or the
// refusal (403 for anything but a regular file, 404 when it is missing).
void answer_local_file(CoreHost& core, SoupServerMessage* message, std::string path);

}  // namespace qv
