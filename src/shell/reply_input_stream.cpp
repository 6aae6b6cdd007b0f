#include "shell/reply_input_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/reply_frames.h"

namespace qv {
namespace {

// What the stream has yet to hand out: a frame's head, then a piece's bytes. Read without blocking on the main
// loop, as the web view does with a pollable stream (a blocking read would cost a worker thread's round trip for
// each of the web view's small reads); a source made for a wait is woken by the writer's thread.
class FrameSource {
 public:
  explicit FrameSource(std::shared_ptr<StreamReader> reader)
      : reader_(std::move(reader)), head_(stream_head_frame(reader_->expected_size())) {
    reader_->set_ready([this] { wake(); });
  }
  ~FrameSource() {
    reader_->close();
    if (waiting_) g_source_unref(waiting_);
  }
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  // Bytes handed out; 0 at the end; -1 with `error` set, G_IO_ERROR_WOULD_BLOCK when nothing has arrived yet.
  gssize read(void* buffer, gsize count, GError** error) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (;;) {
      if (head_at_ < head_.size()) return hand_out(out, count, head_, head_at_);
      if (piece_ && piece_at_ < piece_->bytes().size()) return hand_out(out, count, piece_->bytes(), piece_at_);
      piece_.reset();
      if (ended_) return 0;
      auto item = reader_->take();
      using Kind = StreamReader::Item::Kind;
      if (item.kind == Kind::nothing_yet) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "The next piece is still being read.");
        return -1;
      }
      if (item.kind == Kind::closed) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CLOSED, "The reply was closed.");
        return -1;
      }
      head_at_ = 0;
      if (item.kind == Kind::piece) {
        head_ = piece_head_frame(item.piece->bytes().size());
        piece_ = std::move(item.piece);
        piece_at_ = 0;
      } else {
        head_ = stream_end_frame(item);
        ended_ = true;
      }
    }
  }

  bool readable() const {
    return head_at_ < head_.size() || (piece_ && piece_at_ < piece_->bytes().size()) || ended_ ||
           reader_->has_next();
  }

  // A source dispatched once something can be read.
  GSource* wait_source() {
    static GSourceFuncs wake_funcs = {nullptr, nullptr,
                                      [](GSource* source, GSourceFunc, gpointer) -> gboolean {
                                        g_source_set_ready_time(source, -1);
                                        return G_SOURCE_CONTINUE;
                                      },
                                      nullptr, nullptr, nullptr};
    GSource* source = g_source_new(&wake_funcs, sizeof(GSource));
    {
      const std::lock_guard lock(mutex_);
      if (waiting_) g_source_unref(waiting_);
      waiting_ = g_source_ref(source);
    }
    if (readable()) g_source_set_ready_time(source, 0);
    return source;
  }

  void close() { reader_->close(); }

 private:
  template <typename Bytes>
  static gssize hand_out(std::uint8_t* out, gsize count, const Bytes& from, std::size_t& at) {
    const std::size_t n = std::min<std::size_t>(count, from.size() - at);
    std::memcpy(out, from.data() + at, n);
    at += n;
    return static_cast<gssize>(n);
  }

  // The writer's thread: something arrived.
  void wake() {
    const std::lock_guard lock(mutex_);
    if (waiting_) g_source_set_ready_time(waiting_, 0);
  }

  std::shared_ptr<StreamReader> reader_;
  std::string head_;
  std::size_t head_at_ = 0;
  std::optional<StreamPiece> piece_;
  std::size_t piece_at_ = 0;
  bool ended_ = false;
  std::mutex mutex_;
  GSource* waiting_ = nullptr;  // the latest source made for a wait
};

struct ReplyInputStream {
  GInputStream parent;
  FrameSource* source;
};

struct ReplyInputStreamClass {
  GInputStreamClass parent_class;
};

void reply_pollable_init(GPollableInputStreamInterface* pollable);

G_DEFINE_TYPE_WITH_CODE(ReplyInputStream, reply_input_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, reply_pollable_init))

FrameSource& source_of(gpointer object) { return *reinterpret_cast<ReplyInputStream*>(object)->source; }

// A blocking read, for callers that do not poll: waits on the main context for the next piece.
gssize read_reply(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  for (;;) {
    GError* would_block = nullptr;
    const gssize got = source_of(stream).read(buffer, count, &would_block);
    if (got >= 0 || !g_error_matches(would_block, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      if (would_block) g_propagate_error(error, would_block);
      return got;
    }
    g_error_free(would_block);
    if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
    g_usleep(1000);
  }
}

gboolean close_reply(GInputStream* stream, GCancellable*, GError**) {
  source_of(stream).close();
  return TRUE;
}

void finalize_reply(GObject* object) {
  const std::unique_ptr<FrameSource> source(reinterpret_cast<ReplyInputStream*>(object)->source);
  G_OBJECT_CLASS(reply_input_stream_parent_class)->finalize(object);
}

void reply_input_stream_class_init(ReplyInputStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize_reply;
  G_INPUT_STREAM_CLASS(type)->read_fn = read_reply;
  G_INPUT_STREAM_CLASS(type)->close_fn = close_reply;
}

void reply_input_stream_init(ReplyInputStream* stream) { stream->source = nullptr; }

void reply_pollable_init(GPollableInputStreamInterface* pollable) {
  pollable->can_poll = [](GPollableInputStream*) -> gboolean { return TRUE; };
  pollable->is_readable = [](GPollableInputStream* stream) -> gboolean { return source_of(stream).readable(); };
  pollable->create_source = [](GPollableInputStream* stream, GCancellable* cancellable) {
    GSource* wait = source_of(stream).wait_source();
    GSource* source = g_pollable_source_new_full(stream, wait, cancellable);
    g_source_unref(wait);
    return source;
  };
  pollable->read_nonblocking = [](GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
    return source_of(stream).read(buffer, count, error);
  };
}

}  // namespace

GInputStream* reply_input_stream_new(std::shared_ptr<StreamReader> reader) {
  auto* stream = reinterpret_cast<ReplyInputStream*>(g_object_new(reply_input_stream_get_type(), nullptr));
  stream->source = std::make_unique<FrameSource>(std::move(reader)).release();
  return G_INPUT_STREAM(stream);
}

}  // namespace qv
