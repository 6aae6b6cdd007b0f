#include "shell/batch_stream.h"

#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv {

std::shared_ptr<BatchStream> BatchStream::open(std::size_t calls) {
  int ends[2];
  // A socket rather than a pipe: a reader that went away makes a send fail instead of raising SIGPIPE.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  return std::shared_ptr<BatchStream>(new BatchStream(ends[0], ends[1], calls));
}

BatchStream::BatchStream(int reader, int writer, std::size_t calls)
    : reader_(reader), writer_(writer), calls_left_(calls) {
  if (calls_left_ == 0) close_writer();
}

BatchStream::~BatchStream() {
  if (reader_ >= 0) ::close(reader_);
  close_writer();
}

GInputStream* BatchStream::take_input() {
  GInputStream* input = g_unix_input_stream_new(reader_, TRUE);
  reader_ = -1;
  return input;
}

// Frames written in one turn of the main loop (the core's replies come in runs) go out in one send.
void BatchStream::write(std::string frame) {
  if (writer_ < 0) return;
  pending_.append(frame);
  if (watch_ != 0) return;
  auto* held = new std::shared_ptr<BatchStream>(shared_from_this());
  watch_ = g_idle_add_full(G_PRIORITY_DEFAULT, &BatchStream::on_writable_idle, held,
                           [](gpointer data) { delete static_cast<std::shared_ptr<BatchStream>*>(data); });
}

void BatchStream::replied() {
  if (calls_left_ > 0) --calls_left_;
  if (calls_left_ == 0 && pending_.empty()) close_writer();
}

gboolean BatchStream::on_writable_idle(gpointer self) { return on_writable(-1, G_IO_OUT, self); }

void BatchStream::send_pending() {
  if (writer_ < 0) return;
  while (!pending_.empty()) {
    const ssize_t sent = ::send(writer_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The watch holds the stream until the web view has taken the rest.
      auto* held = new std::shared_ptr<BatchStream>(shared_from_this());
      watch_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT, writer_, G_IO_OUT, &BatchStream::on_writable, held,
                                  [](gpointer data) { delete static_cast<std::shared_ptr<BatchStream>*>(data); });
      return;
    }
    if (sent < 0) {
      // The page went away: the rest of the answer has no reader.
      pending_.clear();
      close_writer();
      return;
    }
    pending_.erase(0, static_cast<std::size_t>(sent));
  }
  if (calls_left_ == 0) close_writer();
}

gboolean BatchStream::on_writable(gint, GIOCondition, gpointer self) {
  BatchStream& stream = **static_cast<std::shared_ptr<BatchStream>*>(self);
  stream.watch_ = 0;
  stream.send_pending();
  // send_pending adds a new watch when it must wait again.
  return G_SOURCE_REMOVE;
}

void BatchStream::close_writer() {
  if (writer_ < 0) return;
  ::close(writer_);
  writer_ = -1;
}

}  // namespace qv
