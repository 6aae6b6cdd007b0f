// quorvastile-serve's HTTP side: the page and the core on 127.0.0.1 for an ordinary browser, with
// libsoup on the GLib main loop. Every request is checked when its head arrives, before any body is read:
// one Host header and the Origin must name this server, the session cookie must match, and a command needs the
// invoke key and a body within its cap; a refused request ends its connection. The calls of a batch wait while
// its client leaves more than a few pieces of their answers unread. When a connection ends before its answer,
// the calls it brought are stopped as if the page had cancelled them. The printed address carries a one-time
// launch token; its request gets the same-site HttpOnly session cookie and a page that hands the invoke key to
// the tab's session storage. Browsers send cookies to every port of 127.0.0.1, so the cookie alone fetches
// nothing that calls commands: the page itself carries no key. No CORS headers, no Server header. Main thread
// only.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_context.h"
#include "shell/call_limits.h"
#include "shell/core_host.h"
#include "shell/loopback_listener.h"
#include "shell/loopback_streams.h"

namespace qv {

class LoopbackServer {
 public:
  // Binds 127.0.0.1:port (0 picks a free port). Throws std::runtime_error when it cannot listen.
  LoopbackServer(const AppContext& context, CoreHost& core, std::uint16_t port, ConnectionLimits limits = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The address to open, with the launch token.
  std::string launch_address() const;

 private:
  static void on_head(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query, gpointer self);
  static void on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query, gpointer self);
  // Whether the request may go on to its body; otherwise its refusal is set.
  bool admit(SoupServerMessage* message, GHashTable* query);
  bool admit_command(SoupServerMessage* message);
  // Sets the refusal; returns false.
  bool refuse(SoupServerMessage* message, unsigned status, std::string_view text);
  bool trusted_host(SoupServerMessage* message) const;
  bool trusted_origin(SoupServerMessage* message) const;
  bool has_session(SoupServerMessage* message) const;
  void start_session(SoupServerMessage* message);
  void serve_page(SoupServerMessage* message, const std::string& path);
  void serve_command(SoupServerMessage* message, const std::string& name);
  void serve_batch(SoupServerMessage* message);
  void await_replies(SoupServerMessage* message, std::size_t count);
  // The message went away before its answer was complete: its calls stop, and nothing of theirs is kept.
  void forget_calls(SoupServerMessage* message);
  // The listener ended the connection of this peer: what waits for answers there is let go.
  void connection_ended(const std::string& peer);
  void deliver(Outgoing item);
  // The reply is all in the body: the message goes out and is let go.
  void complete(SoupServerMessage* message);

  // A call waiting for its reply; the calls of one batch share their message and answer by index.
  struct PendingCall {
    SoupServerMessage* message;  // referenced once per call
    std::optional<std::uint32_t> batch_index;
    std::shared_ptr<CallerWatch> caller;
  };
  struct UnsentFrames;
  UnsentFrames& unsent_frames(SoupServerMessage* message, const std::shared_ptr<CallerWatch>& caller);
  void reply_arrived(std::map<std::uint64_t, PendingCall>::iterator call);
  static gboolean send_unsent(gpointer self);

  const AppContext& context_;
  CoreHost& core_;
  SoupServer* server_ = nullptr;
  std::unique_ptr<LoopbackListener> listener_;
  std::string launch_token_;
  bool token_used_ = false;
  std::string session_;
  std::uint64_t next_call_ = 0;
  std::map<std::uint64_t, PendingCall> pending_;
  std::map<SoupServerMessage*, std::size_t> replies_left_;  // per message still streaming
  // Batch frames not yet appended to their message's body, each message referenced once.
  struct UnsentFrames {
    std::string frames;
    std::size_t answer_bytes = 0;  // the raw answer bytes among them
    bool last = false;             // the batch's last reply is among them
    std::shared_ptr<CallerWatch> caller;  // the batch's, told when the caller has taken those bytes
  };
  std::map<SoupServerMessage*, UnsentFrames> unsent_;
  guint send_source_ = 0;
  LoopbackStreams streams_{[this](SoupServerMessage* message) { complete(message); }};
};

}  // namespace qv
