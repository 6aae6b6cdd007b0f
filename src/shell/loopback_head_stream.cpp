/*
 * Wraps a socket connection's input in a GInputStream that reads no further than the HTTP head's
 * end, \r\n\r\n, until that end has been read. After it, reads pass through unchanged. HeadBound
 * peeks at the bytes waiting in the socket to cut each read at the end, and tracks the bytes
 * really returned with a small matcher. The HeadInputStream GObject type hands its blocking,
 * nonblocking, close and poll calls to its HeadBound. head_bounded_stream pairs it with the
 * connection's own output stream, so bytes after the head stay in the socket for a later read.
 */
#include "shell/loopback_head_stream.h"

#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>

namespace qv {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

// The connection's input, read no further than the head's end until the head has been read.
class HeadBound {
 public:
  // Takes a reference on the connection, released in the destructor, which keeps the borrowed
  // socket and input stream alive.
  explicit HeadBound(GSocketConnection* connection)
      : connection_(G_SOCKET_CONNECTION(g_object_ref(connection))),
        socket_(g_socket_connection_get_socket(connection)),
        input_(G_POLLABLE_INPUT_STREAM(g_io_stream_get_input_stream(G_IO_STREAM(connection)))) {}
  ~HeadBound() { g_object_unref(connection_); }
  HeadBound(const HeadBound&) = delete;
  HeadBound& operator=(const HeadBound&) = delete;

  gssize read(void* buffer, gsize count, bool blocking, GCancellable* cancellable, GError** error) {
    // A blocking read first waits until the socket is readable, so the peek in allowance sees the
    // waiting bytes; a failed wait returns -1 with the error set.
    if (blocking && !head_read() && !g_socket_condition_wait(socket_, G_IO_IN, cancellable, error)) return -1;
    const gsize allowed = allowance(count);
    const gssize got = blocking ? g_input_stream_read(G_INPUT_STREAM(input_), buffer, allowed, cancellable, error)
                                : g_pollable_input_stream_read_nonblocking(input_, buffer, allowed, cancellable, error);
    // matched_ advances only on bytes actually returned, not on bytes that were merely peeked.
    if (got > 0) follow(std::string_view(static_cast<const char*>(buffer), static_cast<std::size_t>(got)));
    return got;
  }

  GPollableInputStream* input() const { return input_; }

  gboolean close(GCancellable* cancellable, GError** error) {
    return g_io_stream_close(G_IO_STREAM(connection_), cancellable, error);
  }

 private:
  bool head_read() const { return matched_ == kHeadEnd.size(); }

  // How many of `count` bytes may be read now: all once the head has been read; before, no more than reach its
  // end among the bytes waiting in the socket. When the socket cannot be looked at, the read itself tells why.
  gsize allowance(gsize count) const {
    if (head_read()) return count;
    std::array<char, 4096> waiting{};
    ssize_t seen = -1;
    do {
      // MSG_PEEK leaves the bytes in the socket and MSG_DONTWAIT keeps the peek from blocking; at
      // most count bytes, and no more than 4096, are looked at.
      seen = ::recv(g_socket_get_fd(socket_), waiting.data(), std::min(count, waiting.size()), MSG_PEEK | MSG_DONTWAIT);
    } while (seen < 0 && errno == EINTR);
    if (seen <= 0) return count;
    std::size_t matched = matched_;
    std::size_t allowed = static_cast<std::size_t>(seen);
    // The match starts from matched_, so the head's end may span reads: after a read ending in
    // "\r\n\r", matched_ is 3, and a waiting "\nGET" allows 1 byte.
    for (std::size_t i = 0; i < static_cast<std::size_t>(seen); ++i) {
      matched = next_matched(matched, waiting[i]);
      if (matched == kHeadEnd.size()) {
        allowed = i + 1;
        break;
      }
    }
    sodium_memzero(waiting.data(), waiting.size());
    return allowed;
  }

  void follow(std::string_view bytes) {
    for (const char c : bytes) {
      if (head_read()) return;
      matched_ = next_matched(matched_, c);
    }
  }

  // A stray \r restarts the match at 1, since it can begin a new end: "\r\n\r\r\n\r\n" completes
  // at its last byte.
  static std::size_t next_matched(std::size_t matched, char c) {
    if (c == kHeadEnd[matched]) return matched + 1;
    return c == kHeadEnd[0] ? 1 : 0;
  }

  GSocketConnection* connection_;
  GSocket* socket_;
  GPollableInputStream* input_;
  // Counts the bytes of \r\n\r\n that end the bytes read so far; 4 means the head has been read.
  std::size_t matched_ = 0;
};

// GInputStream comes first so the type system can cast the instance; bound is owned here and
// deleted in finalize.
struct HeadInputStream {
  GInputStream parent;
  HeadBound* bound;
};

struct HeadInputStreamClass {
  GInputStreamClass parent_class;
};

void head_pollable_init(GPollableInputStreamInterface* pollable);

G_DEFINE_TYPE_WITH_CODE(HeadInputStream, head_input_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, head_pollable_init))

HeadBound& bound_of(gpointer object) { return *reinterpret_cast<HeadInputStream*>(object)->bound; }

gssize read_head(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  return bound_of(stream).read(buffer, count, true, cancellable, error);
}

gboolean close_head(GInputStream* stream, GCancellable* cancellable, GError** error) {
  return bound_of(stream).close(cancellable, error);
}

// Closed here, on the calling thread, not on a worker: the listener closes the same socket on the main thread.
void close_head_async(GInputStream* stream, int, GCancellable* cancellable, GAsyncReadyCallback callback,
                      gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  GError* error = nullptr;
  if (bound_of(stream).close(cancellable, &error)) {
    g_task_return_boolean(task, TRUE);
  } else {
    g_task_return_error(task, error);
  }
  g_object_unref(task);
}

gboolean close_head_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void finalize_head(GObject* object) {
  // The unique_ptr deletes the HeadBound, dropping its connection reference, after the parent's
  // finalize has run.
  const std::unique_ptr<HeadBound> bound(reinterpret_cast<HeadInputStream*>(object)->bound);
  G_OBJECT_CLASS(head_input_stream_parent_class)->finalize(object);
}

void head_input_stream_class_init(HeadInputStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize_head;
  G_INPUT_STREAM_CLASS(type)->read_fn = read_head;
  G_INPUT_STREAM_CLASS(type)->close_fn = close_head;
  G_INPUT_STREAM_CLASS(type)->close_async = close_head_async;
  G_INPUT_STREAM_CLASS(type)->close_finish = close_head_finish;
}

void head_input_stream_init(HeadInputStream* stream) { stream->bound = nullptr; }

void head_pollable_init(GPollableInputStreamInterface* pollable) {
  pollable->can_poll = [](GPollableInputStream*) -> gboolean { return TRUE; };
  pollable->is_readable = [](GPollableInputStream* stream) -> gboolean {
    return g_pollable_input_stream_is_readable(bound_of(stream).input());
  };
  pollable->create_source = [](GPollableInputStream* stream, GCancellable* cancellable) {
    // The source watches the connection's input and is wrapped by g_pollable_source_new_full, so
    // its callbacks receive this stream; the cancellable goes on the outer source only.
    GSource* readable = g_pollable_input_stream_create_source(bound_of(stream).input(), nullptr);
    GSource* source = g_pollable_source_new_full(stream, readable, cancellable);
    g_source_unref(readable);
    return source;
  };
  pollable->read_nonblocking = [](GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
    return bound_of(stream).read(buffer, count, false, nullptr, error);
  };
}

}  // namespace

// The IO stream takes its own reference to the input, so unreffing it here leaves that stream as
// its owner, and HeadBound keeps the connection alive while it lives.
GIOStream* head_bounded_stream(GSocketConnection* connection) {
  auto* input = reinterpret_cast<HeadInputStream*>(g_object_new(head_input_stream_get_type(), nullptr));
  input->bound = std::make_unique<HeadBound>(connection).release();
  GIOStream* stream =
      g_simple_io_stream_new(G_INPUT_STREAM(input), g_io_stream_get_output_stream(G_IO_STREAM(connection)));
  g_object_unref(input);
  return stream;
}

}  // namespace qv
