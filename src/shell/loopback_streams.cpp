/*
 * Moves each streamed reply's pieces into its libsoup response body on the main loop. start writes
 * the head frame, registers the reader and has its ready callback wake a single idle pump. pump
 * drains every reader, frames each piece and writes an end frame when the stream finishes, then
 * hands the finished message to ended_.
 */
#include "shell/loopback_streams.h"

#include <vector>

#include "shell/reply_frames.h"

namespace qv {
namespace {

void append(SoupServerMessage* message, const std::string& frame) {
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, frame.data(),
                           frame.size());
}

}  // namespace

LoopbackStreams::~LoopbackStreams() {
  // Closed first, so that no writer wakes a pump that is gone.
  for (auto& [message, reader] : streams_) reader->close();
  // Removes a still-queued pump so it never runs on a destroyed object.
  if (pump_scheduled_) g_idle_remove_by_data(this);
}

void LoopbackStreams::start(SoupServerMessage* message, std::shared_ptr<StreamReader> reader) {
  append(message, stream_head_frame(reader->expected_size()));
  reader->set_ready([this] { wake(); });
  streams_[message] = std::move(reader);
  wake();
}

void LoopbackStreams::drop(SoupServerMessage* message) {
  const auto found = streams_.find(message);
  if (found == streams_.end()) return;
  found->second->close();
  streams_.erase(found);
}

void LoopbackStreams::wake() {
  // The atomic exchange lets writers on other threads queue at most one pump until it runs.
  if (!pump_scheduled_.exchange(true)) g_idle_add(&LoopbackStreams::pump, this);
}

gboolean LoopbackStreams::pump(gpointer raw) {
  auto* self = static_cast<LoopbackStreams*>(raw);
  // Cleared before draining, so a reader ready during this pass queues another pump.
  self->pump_scheduled_ = false;
  std::vector<SoupServerMessage*> ended;
  for (auto& [message, reader] : self->streams_) {
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    bool sent = false;
    for (auto item = reader->take(); item.kind != StreamReader::Item::Kind::nothing_yet; item = reader->take()) {
      sent = true;
      if (item.kind != StreamReader::Item::Kind::piece) {
        append(message, stream_end_frame(item));
        ended.push_back(message);
        break;
      }
      append(message, piece_head_frame(item.piece->bytes().size()));
      GBytes* piece = take_piece_bytes(std::move(*item.piece));
      soup_message_body_append_bytes(body, piece);
      g_bytes_unref(piece);
    }
    // Unpaused only when frames were appended.
    if (sent) soup_server_message_unpause(message);
  }
  // Erased after the loop, since erasing inside the range-for would invalidate its iterator.
  for (SoupServerMessage* message : ended) {
    self->streams_.erase(message);
    self->ended_(message);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace qv
