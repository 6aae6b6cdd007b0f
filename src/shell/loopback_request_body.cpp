#include "shell/loopback_request_body.h"

#include <sodium.h>

#include <memory>
#include <utility>
#include <variant>

namespace qv {
namespace {

constexpr const char* kBodyKey = "qv-request-body";
// Deeper than libsoup's frames that read a request.
constexpr std::size_t kLibsoupStack = 65536;

struct AppendPiece {
  std::uint8_t* data;
  gsize size;
  // JSON arguments may hold a password: libsoup's piece is wiped before it frees it (the text is wiped once parsed).
  void operator()(std::string& text) const {
    text.append(reinterpret_cast<const char*>(data), size);
    sodium_memzero(data, size);
  }
  void operator()(Bytes& bytes) const { bytes.insert(bytes.end(), data, data + size); }
};

void on_chunk(SoupServerMessage*, GBytes* chunk, gpointer body) {
  gsize size = 0;
  // The piece is libsoup's own copy of what it read, in memory it allocated: it may be written.
  auto* data = static_cast<std::uint8_t*>(const_cast<void*>(g_bytes_get_data(chunk, &size)));
  if (size > 0) std::visit(AppendPiece{data, size}, *static_cast<CallBody*>(body));
}

// libsoup reads each piece of a body into a buffer on the main thread's stack. Run from the top of the main loop,
// this wipes the stack below it, where those buffers were.
gboolean wipe_main_stack(gpointer) {
  sodium_stackzero(kLibsoupStack);
  return G_SOURCE_REMOVE;
}

// The buffer when it goes: taken by its call (then only the stack is left to wipe), or not taken because the
// connection ended before the body was whole.
void drop_body(gpointer raw_body) {
  const std::unique_ptr<CallBody> body(static_cast<CallBody*>(raw_body));
  if (auto* text = std::get_if<std::string>(body.get())) {
    sodium_memzero(text->data(), text->capacity());
    g_idle_add(wipe_main_stack, nullptr);
  }
}

}  // namespace

void collect_request_body(SoupServerMessage* message, std::uint64_t length, bool raw) {
  auto body = std::make_unique<CallBody>();
  if (raw) body->emplace<Bytes>();
  std::visit([&](auto& buffer) { buffer.reserve(length); }, *body);
  soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
  // Handlers go before the message's data when it is finalized, so the buffer outlives every call of on_chunk.
  g_signal_connect(message, "got-chunk", G_CALLBACK(on_chunk), body.get());
  g_object_set_data_full(G_OBJECT(message), kBodyKey, body.release(), drop_body);
}

CallBody take_request_body(SoupServerMessage* message) {
  auto* body = static_cast<CallBody*>(g_object_get_data(G_OBJECT(message), kBodyKey));
  if (body == nullptr) return std::string();
  g_signal_handlers_disconnect_by_data(message, body);
  CallBody taken = std::move(*body);
  // What is left of the buffer goes through drop_body, which has the stack below the main loop wiped.
  g_object_set_data(G_OBJECT(message), kBodyKey, nullptr);
  return taken;
}

}  // namespace qv
