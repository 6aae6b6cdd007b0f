// The listening side of the loopback server: it accepts connections on 127.0.0.1 itself and hands each to the
// SoupServer, and it owns each connection's socket, so that it stays in charge of how many there are, how long
// they may idle and when they end, whatever libsoup does with them. Each connection carries one request: libsoup
// ends it once it is answered (and lets it go, which libsoup 3.2 does not do for a connection kept open for a
// further request).
// - A connection whose peer is gone (its end of the stream, or an error) is closed at once; a request still
//   waiting for its answer there is abandoned (the server is told, and cancels what it started).
// - A connection is idle until it has sent a complete request, head and body. At most `max_connections` at
//   once: a new client takes the place of the connection idle the longest; when every one is busy with a
//   request, further clients wait in the kernel's queue until one ends. Only admitted requests whose body has
//   arrived are busy (a refused one ends its connection at once), so neither connections that showed no
//   credentials nor bodies that never come keep the page out.
// - A connection idle for `idle_timeout` is closed.
// - Out of descriptors, it lets the connection idle the longest go, pauses and tries again shortly: accepting
//   resumes as soon as descriptors are free.
// Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qv {

struct ConnectionLimits {
  std::size_t max_connections = 128;
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
};

class LoopbackListener {
 public:
  // Told of the peer ("address:port") of each connection that ended while libsoup still held it; the server
  // lets go of the requests it holds there.
  using Ended = std::function<void(const std::string& peer)>;

  // Binds 127.0.0.1:port (0 picks a free port). Throws std::runtime_error when it cannot listen.
  LoopbackListener(SoupServer* server, std::uint16_t port, ConnectionLimits limits, Ended ended);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }

  // An admitted request arrived whole: its connection is busy until it ends.
  void request_arrived(SoupServerMessage* message);
  // Refuses the message before its body: the answer (status and text) goes out first, as far as the socket takes
  // it, and the connection ends without reading what the client still sends.
  void refuse_now(SoupServerMessage* message, unsigned status, std::string_view text);

  static std::string peer_of(SoupServerMessage* message);

 private:
  struct Connection {
    LoopbackListener* owner = nullptr;
    GObject* stream = nullptr;  // libsoup's, watched so that its entry goes when libsoup lets it go
    GSocket* socket = nullptr;  // our own reference: closed by us or by libsoup, whichever comes first
    GSource* hang_up = nullptr;
    std::string peer;
    std::chrono::steady_clock::time_point waiting_since;
    bool waiting = true;  // no complete request yet
  };

  static gboolean on_incoming(GSocket*, GIOCondition, gpointer self);
  static gboolean on_retry(gpointer self);
  static gboolean on_sweep(gpointer self);
  static gboolean on_hang_up(gint fd, GIOCondition, gpointer connection);
  static void on_connection_gone(gpointer self, GObject* stream);

  void accept_waiting();
  void adopt(GSocket* client);
  // Makes room for one more; false when every connection is busy.
  bool make_room();
  Connection* longest_waiting();  // among the idle ones; null when there is none
  // Closes the connection and forgets it; the server hears of it, as libsoup may still hold a request there.
  void release(Connection& connection);
  // Drops the entry (its weak reference is spent or taken back already).
  void forget(Connection& connection);
  void watch();
  void unwatch();
  Connection* connection_of(SoupServerMessage* message);

  SoupServer* server_;
  ConnectionLimits limits_;
  Ended ended_;
  GSocket* socket_ = nullptr;
  std::uint16_t port_ = 0;
  GSource* incoming_ = nullptr;
  guint retry_ = 0;
  guint sweep_ = 0;
  std::map<GObject*, Connection> connections_;  // by their stream
  std::map<std::string, GObject*> by_peer_;      // "address:port" of the peer
};

}  // namespace qv
