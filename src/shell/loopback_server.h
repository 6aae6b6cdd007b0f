// quorvastile-serve's HTTP side: the page and the core on 127.0.0.1 for an ordinary browser, with
// libsoup on the GLib main loop. The printed address carries a one-time launch token; the first
// request with it gets a same-site HttpOnly session cookie, which every later request must carry.
// Commands also need the invoke key; foreign Host and Origin headers are refused; no CORS headers.
// Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <string>

#include "shell/app_context.h"
#include "shell/core_host.h"
#include "shell/local_file.h"

namespace qv {

class LoopbackServer {
 public:
  // Binds 127.0.0.1:port (0 picks a free port). Throws std::runtime_error when it cannot listen.
  LoopbackServer(const AppContext& context, CoreHost& core, std::uint16_t port);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The address to open, with the launch token.
  std::string launch_address() const;

 private:
  struct FilePump;

  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query, gpointer self);
  void route(SoupServerMessage* message, GHashTable* query);
  bool trusted_host(SoupServerMessage* message) const;
  bool trusted_origin(SoupServerMessage* message) const;
  bool has_session(SoupServerMessage* message) const;
  void start_session(SoupServerMessage* message);
  void serve_page(SoupServerMessage* message, const std::string& path);
  void serve_command(SoupServerMessage* message, const std::string& name);
  void serve_local_file(SoupServerMessage* message, const std::string& rest);
  void deliver(Outgoing item);

  const AppContext& context_;
  CoreHost& core_;
  SoupServer* server_ = nullptr;
  std::uint16_t port_ = 0;
  std::string launch_token_;
  bool token_used_ = false;
  std::string session_;
  std::uint64_t next_call_ = 0;
  std::map<std::uint64_t, SoupServerMessage*> pending_;  // referenced while waiting for their reply
};

}  // namespace qv
