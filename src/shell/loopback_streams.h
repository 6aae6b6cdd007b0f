// The loopback server's streamed replies: each one's pieces go into its response body as they arrive (frames of
// reply_frames.h), on the main loop, with at most the stream's few pieces in flight. Main thread only, except
// that the streams' writers wake it.
#pragma once

#include <libsoup/soup.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "lib/reply_stream.h"

namespace qv {

class LoopbackStreams {
 public:
  // `ended` is called once a stream's last frame is in its body; the caller completes and releases the message.
  explicit LoopbackStreams(std::function<void(SoupServerMessage*)> ended) : ended_(std::move(ended)) {}
  // Closes every stream still running, which stops its reading.
  ~LoopbackStreams();
  LoopbackStreams(const LoopbackStreams&) = delete;
  LoopbackStreams& operator=(const LoopbackStreams&) = delete;

  // Sends the reply's head now and its pieces as they come. The message stays referenced by the caller.
  void start(SoupServerMessage* message, std::shared_ptr<StreamReader> reader);
  // The message went away (the connection closed): its stream stops.
  void drop(SoupServerMessage* message);

 private:
  static gboolean pump(gpointer self);
  void wake();

  std::function<void(SoupServerMessage*)> ended_;
  std::map<SoupServerMessage*, std::shared_ptr<StreamReader>> streams_;
  std::atomic<bool> pump_scheduled_{false};
};

}  // namespace qv
