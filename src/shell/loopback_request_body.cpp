#include "shell/loopback_request_body.h"

#include <memory>
#include <utility>
#include <variant>

namespace qv {
namespace {

constexpr const char* kBodyKey = "qv-request-body";

struct AppendPiece {
  const std::uint8_t* data;
  gsize size;
  void operator()(std::string& text) const { text.append(reinterpret_cast<const char*>(data), size); }
  void operator()(Bytes& bytes) const { bytes.insert(bytes.end(), data, data + size); }
};

void on_chunk(SoupServerMessage*, GBytes* chunk, gpointer body) {
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
  if (size > 0) std::visit(AppendPiece{data, size}, *static_cast<CallBody*>(body));
}

}  // namespace

void collect_request_body(SoupServerMessage* message, std::uint64_t length, bool raw) {
  auto body = std::make_unique<CallBody>();
  if (raw) body->emplace<Bytes>();
  std::visit([&](auto& buffer) { buffer.reserve(length); }, *body);
  soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
  // Handlers go before the message's data when it is finalized, so the buffer outlives every call of on_chunk.
  g_signal_connect(message, "got-chunk", G_CALLBACK(on_chunk), body.get());
  g_object_set_data_full(G_OBJECT(message), kBodyKey, body.release(),
                         [](gpointer raw_body) { delete static_cast<CallBody*>(raw_body); });
}

CallBody take_request_body(SoupServerMessage* message) {
  auto* body = static_cast<CallBody*>(g_object_get_data(G_OBJECT(message), kBodyKey));
  if (body == nullptr) return std::string();
  g_signal_handlers_disconnect_by_data(message, body);
  CallBody taken = std::move(*body);
  g_object_set_data(G_OBJECT(message), kBodyKey, nullptr);
  return taken;
}

}  // namespace qv
