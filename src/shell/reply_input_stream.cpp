#include "shell/reply_input_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "shell/reply_frames.h"

namespace qv {
namespace {

// What the stream has yet to hand out: a frame's head, then a piece's bytes.
class FrameSource {
 public:
  explicit FrameSource(std::shared_ptr<StreamReader> reader)
      : reader_(std::move(reader)), head_(stream_head_frame(reader_->expected_size())) {}

  gssize read(void* buffer, gsize count, GCancellable* cancellable, GError** error) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (;;) {
      if (head_at_ < head_.size()) return hand_out(out, count, head_, head_at_);
      if (piece_ && piece_at_ < piece_->bytes().size()) return hand_out(out, count, piece_->bytes(), piece_at_);
      piece_.reset();
      if (ended_) return 0;
      auto item = reader_->wait(std::chrono::milliseconds(100));
      using Kind = StreamReader::Item::Kind;
      if (item.kind == Kind::nothing_yet) {
        if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
        continue;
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

  void close() { reader_->close(); }

 private:
  template <typename Bytes>
  static gssize hand_out(std::uint8_t* out, gsize count, const Bytes& from, std::size_t& at) {
    const std::size_t n = std::min<std::size_t>(count, from.size() - at);
    std::memcpy(out, from.data() + at, n);
    at += n;
    return static_cast<gssize>(n);
  }

  std::shared_ptr<StreamReader> reader_;
  std::string head_;
  std::size_t head_at_ = 0;
  std::optional<StreamPiece> piece_;
  std::size_t piece_at_ = 0;
  bool ended_ = false;
};

struct ReplyInputStream {
  GInputStream parent;
  FrameSource* source;
};

struct ReplyInputStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(ReplyInputStream, reply_input_stream, G_TYPE_INPUT_STREAM)

ReplyInputStream* as_reply(gpointer object) { return reinterpret_cast<ReplyInputStream*>(object); }

gssize read_reply(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  return as_reply(stream)->source->read(buffer, count, cancellable, error);
}

gboolean close_reply(GInputStream* stream, GCancellable*, GError**) {
  as_reply(stream)->source->close();
  return TRUE;
}

void finalize_reply(GObject* object) {
  const std::unique_ptr<FrameSource> source(as_reply(object)->source);
  G_OBJECT_CLASS(reply_input_stream_parent_class)->finalize(object);
}

void reply_input_stream_class_init(ReplyInputStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize_reply;
  G_INPUT_STREAM_CLASS(type)->read_fn = read_reply;
  G_INPUT_STREAM_CLASS(type)->close_fn = close_reply;
}

void reply_input_stream_init(ReplyInputStream* stream) { stream->source = nullptr; }

}  // namespace

GInputStream* reply_input_stream_new(std::shared_ptr<StreamReader> reader) {
  auto* stream = as_reply(g_object_new(reply_input_stream_get_type(), nullptr));
  stream->source = std::make_unique<FrameSource>(std::move(reader)).release();
  return G_INPUT_STREAM(stream);
}

}  // namespace qv
