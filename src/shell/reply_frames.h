// The frames of a streamed reply, as both transports send it and the page's stream reader takes it:
//   'S', expected size (u64 LE)    the head: raw bytes follow in pieces; the size is a first guess
//   'D', length (u32 LE), bytes    one piece
//   'B'                            the end: the pieces were the whole reply
//   'E', JSON string               the end: the reading failed, with the text for the user
#pragma once

#include <glib.h>

#include <cstdint>
#include <string>

#include "lib/reply_stream.h"

namespace qv {

// The content type of a reply that comes as frames.
inline constexpr const char* kReplyStreamType = "application/x-quorvastile-stream";

std::string stream_head_frame(std::uint64_t expected_size);
std::string piece_head_frame(std::size_t size);
// The frame that ends the stream, for an item that is its end (finished or failed).
std::string stream_end_frame(const StreamReader::Item& end);

// A piece handed to GLib without a copy; its memory goes back to its stream when the caller's reference goes.
GBytes* take_piece_bytes(StreamPiece piece);

}  // namespace qv
