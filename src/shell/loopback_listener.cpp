#include "shell/loopback_listener.h"

#include <glib-unix.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "shell/loopback_head_stream.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// After a failed accept (most likely no descriptor left): soon enough that a freed descriptor is taken at
// once, rare enough that a process without descriptors does not spin.
constexpr guint kRetryMilliseconds = 50;
constexpr int kBacklog = 4096;
// Taken per wake-up (and, out of descriptors, let go per try), so that connections that ended meanwhile are
// let go before more arrive.
constexpr int kAcceptsPerWake = 16;
// The peer's end of the stream: it closed its side, whatever it still has in flight. (Errors and a full hang-up
// are reported whatever is asked for.)
constexpr auto kPeerGone = static_cast<GIOCondition>(POLLRDHUP);
// What a refused connection still holds is read and dropped, up to this much, so that closing it does not reset
// the answer away before the client reads it.
constexpr std::size_t kMostDroppedBeforeClose = 1 << 20;

std::string peer_key(GSocketAddress* address) {
  if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return {};
  GInetSocketAddress* inet = G_INET_SOCKET_ADDRESS(address);
  gchar* host = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
  std::string key = std::string(host) + ":" + std::to_string(g_inet_socket_address_get_port(inet));
  g_free(host);
  return key;
}

[[noreturn]] void cannot_listen(std::uint16_t port, GError* error) {
  const std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + text);
}

std::string plain_answer(unsigned status, std::string_view text) {
  return "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(text);
}

void drop_what_arrived(GSocket* socket) {
  char scrap[16384];
  for (std::size_t dropped = 0; dropped < kMostDroppedBeforeClose;) {
    const gssize got = g_socket_receive_with_blocking(socket, scrap, sizeof scrap, FALSE, nullptr, nullptr);
    if (got <= 0) break;
    dropped += static_cast<std::size_t>(got);
  }
  // A refused command's body may hold a password.
  sodium_memzero(scrap, sizeof scrap);
}

}  // namespace

LoopbackListener::LoopbackListener(SoupServer* server, std::uint16_t port, ConnectionLimits limits, Ended ended)
    : server_(server), limits_(limits), ended_(std::move(ended)) {
  // GLib sets up GTask's thread pool, with a main context and its wakeup descriptor, on the first use (libsoup's
  // first close of a connection), and aborts the process when that descriptor cannot be made. Set up now, while
  // descriptors are free, so that first use never falls in a time when they have run out.
  g_type_ensure(G_TYPE_TASK);
  GError* error = nullptr;
  socket_ = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (socket_ == nullptr) cannot_listen(port, error);
  g_socket_set_blocking(socket_, FALSE);
  g_socket_set_listen_backlog(socket_, kBacklog);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  const bool listening = g_socket_bind(socket_, address, TRUE, &error) && g_socket_listen(socket_, &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    g_object_unref(socket_);
    cannot_listen(port, error);
  }
  GSocketAddress* bound = g_socket_get_local_address(socket_, nullptr);
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  watch();
  const auto sweep = std::clamp<long long>(limits_.idle_timeout.count() / 4, 10, 1000);
  sweep_ = g_timeout_add(static_cast<guint>(sweep), &LoopbackListener::on_sweep, this);
}

LoopbackListener::~LoopbackListener() {
  unwatch();
  if (retry_ != 0) g_source_remove(retry_);
  g_source_remove(sweep_);
  while (!connections_.empty()) {
    Connection& connection = connections_.begin()->second;
    g_object_weak_unref(connection.stream, &LoopbackListener::on_connection_gone, this);
    forget(connection);
  }
  g_socket_close(socket_, nullptr);
  g_object_unref(socket_);
}

void LoopbackListener::watch() {
  if (incoming_ != nullptr) return;
  incoming_ = g_socket_create_source(socket_, G_IO_IN, nullptr);
  g_source_set_callback(incoming_, G_SOURCE_FUNC(&LoopbackListener::on_incoming), this, nullptr);
  g_source_attach(incoming_, nullptr);
}

void LoopbackListener::unwatch() {
  if (incoming_ == nullptr) return;
  g_source_destroy(incoming_);
  g_source_unref(incoming_);
  incoming_ = nullptr;
}

gboolean LoopbackListener::on_incoming(GSocket*, GIOCondition, gpointer self) {
  static_cast<LoopbackListener*>(self)->accept_waiting();
  return G_SOURCE_CONTINUE;
}

gboolean LoopbackListener::on_retry(gpointer raw) {
  auto* self = static_cast<LoopbackListener*>(raw);
  self->retry_ = 0;
  self->watch();
  return G_SOURCE_REMOVE;
}

LoopbackListener::Connection* LoopbackListener::longest_waiting() {
  Connection* longest = nullptr;
  for (auto& [stream, connection] : connections_) {
    if (connection.waiting && (longest == nullptr || connection.waiting_since < longest->waiting_since)) {
      longest = &connection;
    }
  }
  return longest;
}

bool LoopbackListener::make_room() {
  if (connections_.size() < limits_.max_connections) return true;
  Connection* idle = longest_waiting();
  if (idle == nullptr) return false;
  release(*idle);
  return true;
}

void LoopbackListener::accept_waiting() {
  for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
    if (!make_room()) {
      unwatch();  // every connection is busy: further clients wait in the queue until one ends
      return;
    }
    GError* error = nullptr;
    GSocket* client = g_socket_accept(socket_, nullptr, &error);
    if (client == nullptr) {
      const bool drained = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      g_clear_error(&error);
      if (drained) return;
      // Most likely no descriptor is left. Free some by letting the connections idle the longest go, stop
      // watching (the waiting client would wake us without end) and look again shortly: the listening socket
      // stays usable and its queue is taken up then.
      for (int freed = 0; freed < kAcceptsPerWake; ++freed) {
        Connection* idle = longest_waiting();
        if (idle == nullptr) break;
        release(*idle);
      }
      unwatch();
      if (retry_ == 0) retry_ = g_timeout_add(kRetryMilliseconds, &LoopbackListener::on_retry, this);
      return;
    }
    adopt(client);
    g_object_unref(client);
  }
}

void LoopbackListener::adopt(GSocket* client) {
  // Replies go out as a head and a body; with Nagle's rule the body waits for the peer's delayed
  // acknowledgement of the head, about 40 ms on every call.
  g_socket_set_option(client, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
  GSocketAddress* local = g_socket_get_local_address(client, nullptr);
  GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
  GSocketConnection* stream = g_socket_connection_factory_create_connection(client);
  if (local != nullptr && remote != nullptr) {
    GObject* key = G_OBJECT(stream);
    Connection& connection = connections_[key];
    connection.owner = this;
    connection.stream = key;
    connection.socket = G_SOCKET(g_object_ref(client));
    connection.hang_up = g_unix_fd_source_new(g_socket_get_fd(client), kPeerGone);
    connection.peer = peer_key(remote);
    connection.waiting_since = Clock::now();
    g_source_set_callback(connection.hang_up, G_SOURCE_FUNC(&LoopbackListener::on_hang_up), &connection, nullptr);
    g_source_attach(connection.hang_up, nullptr);
    by_peer_[connection.peer] = key;
    g_object_weak_ref(key, &LoopbackListener::on_connection_gone, this);
    // A connection libsoup refuses is dropped below, and its weak reference tells us.
    GIOStream* bounded = head_bounded_stream(stream);
    soup_server_accept_iostream(server_, bounded, local, remote, nullptr);
    g_object_unref(bounded);
  }
  g_object_unref(stream);  // libsoup holds it, through the bounded stream, for as long as the connection lives
  if (local != nullptr) g_object_unref(local);
  if (remote != nullptr) g_object_unref(remote);
}

gboolean LoopbackListener::on_hang_up(gint, GIOCondition, gpointer raw) {
  auto* connection = static_cast<Connection*>(raw);
  connection->owner->release(*connection);
  return G_SOURCE_REMOVE;
}

void LoopbackListener::release(Connection& connection) {
  // Closed through the socket libsoup also uses, so whichever of the two closes it second does nothing: the
  // descriptor cannot be closed twice. libsoup then fails what it still reads or writes there, and lets go.
  g_socket_close(connection.socket, nullptr);
  g_object_weak_unref(connection.stream, &LoopbackListener::on_connection_gone, this);
  const std::string peer = connection.peer;
  forget(connection);
  ended_(peer);
}

void LoopbackListener::forget(Connection& connection) {
  g_source_destroy(connection.hang_up);
  g_source_unref(connection.hang_up);
  g_object_unref(connection.socket);
  const auto peer = by_peer_.find(connection.peer);
  if (peer != by_peer_.end() && peer->second == connection.stream) by_peer_.erase(peer);
  connections_.erase(connection.stream);
  if (retry_ == 0) watch();
}

void LoopbackListener::on_connection_gone(gpointer raw, GObject* stream) {
  auto* self = static_cast<LoopbackListener*>(raw);
  const auto found = self->connections_.find(stream);
  if (found != self->connections_.end()) self->forget(found->second);
}

std::string LoopbackListener::peer_of(SoupServerMessage* message) {
  return peer_key(soup_server_message_get_remote_address(message));
}

LoopbackListener::Connection* LoopbackListener::connection_of(SoupServerMessage* message) {
  const auto peer = by_peer_.find(peer_of(message));
  if (peer == by_peer_.end()) return nullptr;
  const auto found = connections_.find(peer->second);
  return found == connections_.end() ? nullptr : &found->second;
}

void LoopbackListener::request_arrived(SoupServerMessage* message) {
  if (Connection* connection = connection_of(message)) connection->waiting = false;
}

void LoopbackListener::refuse_now(SoupServerMessage* message, unsigned status, std::string_view text) {
  Connection* connection = connection_of(message);
  if (connection == nullptr) return;
  // A fresh connection's send buffer takes this whole; what it would not take is lost with the connection.
  const std::string answer = plain_answer(status, text);
  g_socket_send_with_blocking(connection->socket, answer.data(), answer.size(), FALSE, nullptr, nullptr);
  drop_what_arrived(connection->socket);
  g_socket_shutdown(connection->socket, FALSE, TRUE, nullptr);
  release(*connection);
}

gboolean LoopbackListener::on_sweep(gpointer raw) {
  auto* self = static_cast<LoopbackListener*>(raw);
  const auto now = Clock::now();
  std::vector<Connection*> idle;
  for (auto& [stream, connection] : self->connections_) {
    if (connection.waiting && now - connection.waiting_since >= self->limits_.idle_timeout) idle.push_back(&connection);
  }
  for (Connection* connection : idle) self->release(*connection);
  return G_SOURCE_CONTINUE;
}

}  // namespace qv
