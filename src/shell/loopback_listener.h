// The listening side of the loopback server: it accepts connections on 127.0.0.1 itself and hands each to the
// SoupServer, so that it stays in charge of how many there are and how long they may idle. A connection is idle
// while it has not sent a complete request head: since it was opened, or since its last answer.
// - At most `max_connections` at once. A new client takes the place of the connection idle the longest; when
//   every one is busy with a request, further clients wait in the kernel's queue until one ends. So idle
//   connections, however many a local process opens, never keep the page out.
// - A connection idle for `idle_timeout` is shut.
// - Out of descriptors, it lets the connection idle the longest go, pauses and tries again shortly: accepting
//   resumes as soon as descriptors are free.
// Main thread only.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace qv {

struct ConnectionLimits {
  std::size_t max_connections = 128;
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
};

class LoopbackListener {
 public:
  // Binds 127.0.0.1:port (0 picks a free port). Throws std::runtime_error when it cannot listen.
  LoopbackListener(SoupServer* server, std::uint16_t port, ConnectionLimits limits);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }

  // The server's signals: a request's head arrived on the message's connection, or its answer was sent and the
  // connection waits for the next request.
  void head_arrived(SoupServerMessage* message);
  void answered(SoupServerMessage* message);
  // Ends the message's connection now, without reading what the client still sends.
  void shut(SoupServerMessage* message);

 private:
  struct Connection {
    GSocket* socket;  // owned by the connection's stream, which libsoup holds
    std::chrono::steady_clock::time_point waiting_since;
    bool waiting = true;  // no complete request head yet
    bool shut = false;    // on its way out: libsoup lets it go once it sees the end
  };

  static gboolean on_incoming(GSocket*, GIOCondition, gpointer self);
  static gboolean on_retry(gpointer self);
  static gboolean on_sweep(gpointer self);
  static void on_connection_gone(gpointer self, GObject* stream);

  void keep_connections_alive();
  void accept_waiting();
  // Makes room for one more; false when every connection is busy or still closing.
  bool make_room();
  Connection* longest_waiting();  // among the idle ones not yet shut; null when there is none
  void shut(Connection& connection);
  void watch();
  void unwatch();
  Connection* connection_of(SoupServerMessage* message);

  SoupServer* server_;
  ConnectionLimits limits_;
  GSocket* socket_ = nullptr;
  int unreachable_peer_ = -1;  // the other end of the server's own listener, which nothing ever reaches
  std::uint16_t port_ = 0;
  GSource* incoming_ = nullptr;
  guint retry_ = 0;
  guint sweep_ = 0;
  std::map<GObject*, Connection> connections_;  // by their stream
  std::map<std::string, GObject*> by_peer_;      // "address:port" of the peer
};

}  // namespace qv
