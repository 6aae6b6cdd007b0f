// The answer stream of one batch in the desktop window: frames written on the main loop as the batch's calls
// end, read by the web view from the other end of a socket pair as they come. Main thread only.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <memory>
#include <string>

namespace qv {

class BatchStream : public std::enable_shared_from_this<BatchStream> {
 public:
  // Throws std::system_error when no socket pair can be made.
  static std::shared_ptr<BatchStream> open(std::size_t calls);
  ~BatchStream();
  BatchStream(const BatchStream&) = delete;
  BatchStream& operator=(const BatchStream&) = delete;

  // The reading end for the response, once; the caller owns it.
  GInputStream* take_input();
  void write(std::string frame);
  // One of the calls has written its reply; after the last the stream ends once everything is sent.
  void replied();

 private:
  BatchStream(int reader, int writer, std::size_t calls);
  void send_pending();
  void close_writer();
  static gboolean on_writable(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_writable_idle(gpointer self);

  int reader_;
  int writer_;
  std::size_t calls_left_;
  std::string pending_;
  guint watch_ = 0;  // the idle send, or the wait for room in the socket
};

}  // namespace qv
