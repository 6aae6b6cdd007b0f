// A reply's body handed to GLib without a copy: a file that fs_read answers is held in memory once, from the
// read to the last byte the transport sends.
#pragma once

#include <glib.h>

#include "lib/reply.h"

namespace qv {

// The body as the page receives it (Reply::body_text): raw bytes are moved, not copied. The caller owns the
// result.
GBytes* take_reply_body(Reply reply);

}  // namespace qv
