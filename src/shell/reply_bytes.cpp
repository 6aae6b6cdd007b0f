/*
 * Wraps a reply's body in GBytes without copying it: the buffer is moved to the heap, and the free
 * function GLib calls on the last unref deletes it. Raw bytes of a successful reply are moved, and
 * any other reply goes as its body text.
 */
#include "shell/reply_bytes.h"

#include <memory>
#include <string>

namespace qv {
namespace {

template <typename Buffer>
GBytes* owning_bytes(Buffer buffer) {
  auto owned = std::make_unique<Buffer>(std::move(buffer));
  const void* data = owned->data();
  const gsize size = owned->size();
  return g_bytes_new_with_free_func(data, size, [](gpointer raw) { delete static_cast<Buffer*>(raw); },
                                    owned.release());
}

}  // namespace

GBytes* take_reply_body(Reply reply) {
  if (reply.ok() && reply.is_bytes()) return owning_bytes(std::move(reply.data()));
  return owning_bytes(reply.body_text());
}

}  // namespace qv
