// A streamed reply as the window's web view reads a scheme response: the frames of reply_frames.h, made while
// the file is being read. The web view reads it on GLib's worker threads, where a read waits for the next
// piece; dropping or closing the stream stops the reading.
#pragma once

#include <gio/gio.h>

#include <memory>

#include "lib/reply_stream.h"

namespace qv {

// The caller owns the result.
GInputStream* reply_input_stream_new(std::shared_ptr<StreamReader> reader);

}  // namespace qv
