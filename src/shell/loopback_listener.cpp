#include "shell/loopback_listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// After a failed accept (most likely no descriptor left): soon enough that a freed descriptor is taken at
// once, rare enough that a process without descriptors does not spin.
constexpr guint kRetryMilliseconds = 50;
constexpr int kBacklog = 4096;
// Taken per wake-up (and, out of descriptors, let go per try), so that connections shut meanwhile are let go
// before more arrive.
constexpr int kAcceptsPerWake = 16;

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

}  // namespace

LoopbackListener::LoopbackListener(SoupServer* server, std::uint16_t port, ConnectionLimits limits)
    : server_(server), limits_(limits) {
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
  keep_connections_alive();
  watch();
  const auto sweep = std::clamp<long long>(limits_.idle_timeout.count() / 4, 10, 1000);
  sweep_ = g_timeout_add(static_cast<guint>(sweep), &LoopbackListener::on_sweep, this);
}

// libsoup keeps a connection open for the next request only while the server has a listener of its own. It gets
// one that nothing can reach: one end of a socket pair, whose other end stays with us and is never written.
void LoopbackListener::keep_connections_alive() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;  // then every answer ends its connection
  unreachable_peer_ = pair[1];
  GSocket* inert = g_socket_new_from_fd(pair[0], nullptr);
  if (inert == nullptr) {
    ::close(pair[0]);
    return;
  }
  soup_server_listen_socket(server_, inert, static_cast<SoupServerListenOptions>(0), nullptr);
  g_object_unref(inert);
}

LoopbackListener::~LoopbackListener() {
  unwatch();
  if (retry_ != 0) g_source_remove(retry_);
  g_source_remove(sweep_);
  for (auto& [stream, connection] : connections_) g_object_weak_unref(stream, &LoopbackListener::on_connection_gone, this);
  g_socket_close(socket_, nullptr);
  g_object_unref(socket_);
  if (unreachable_peer_ >= 0) ::close(unreachable_peer_);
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
  // Connections shut but not yet let go still hold their descriptors: a bound on those too.
  if (connections_.size() >= 2 * limits_.max_connections) return false;
  const auto open = std::count_if(connections_.begin(), connections_.end(),
                                  [](const auto& entry) { return !entry.second.shut; });
  if (static_cast<std::size_t>(open) < limits_.max_connections) return true;
  Connection* idle = longest_waiting();
  if (idle == nullptr) return false;
  shut(*idle);
  return true;
}

void LoopbackListener::shut(Connection& connection) {
  // Shut rather than closed: libsoup sees the end of the stream and lets the connection go itself.
  g_socket_shutdown(connection.socket, TRUE, TRUE, nullptr);
  connection.shut = true;
  connection.waiting = false;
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
        shut(*idle);
      }
      unwatch();
      if (retry_ == 0) retry_ = g_timeout_add(kRetryMilliseconds, &LoopbackListener::on_retry, this);
      return;
    }
    // Replies go out as a head and a body; with Nagle's rule the body waits for the peer's delayed
    // acknowledgement of the head, about 40 ms on every call.
    g_socket_set_option(client, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
    GSocketAddress* local = g_socket_get_local_address(client, nullptr);
    GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
    GSocketConnection* stream = g_socket_connection_factory_create_connection(client);
    g_object_unref(client);  // the stream holds it
    if (local != nullptr && remote != nullptr) {
      GObject* key = G_OBJECT(stream);
      connections_[key] = Connection{g_socket_connection_get_socket(stream), Clock::now()};
      by_peer_[peer_key(remote)] = key;
      g_object_weak_ref(key, &LoopbackListener::on_connection_gone, this);
      // A connection libsoup refuses is dropped below, and its weak reference tells us.
      soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, nullptr);
    }
    g_object_unref(stream);  // libsoup holds it for as long as the connection lives
    if (local != nullptr) g_object_unref(local);
    if (remote != nullptr) g_object_unref(remote);
  }
}

void LoopbackListener::on_connection_gone(gpointer raw, GObject* stream) {
  auto* self = static_cast<LoopbackListener*>(raw);
  self->connections_.erase(stream);
  std::erase_if(self->by_peer_, [stream](const auto& entry) { return entry.second == stream; });
  if (self->retry_ == 0) self->watch();
}

LoopbackListener::Connection* LoopbackListener::connection_of(SoupServerMessage* message) {
  const auto peer = by_peer_.find(peer_key(soup_server_message_get_remote_address(message)));
  if (peer == by_peer_.end()) return nullptr;
  const auto found = connections_.find(peer->second);
  return found == connections_.end() ? nullptr : &found->second;
}

void LoopbackListener::head_arrived(SoupServerMessage* message) {
  if (Connection* connection = connection_of(message)) connection->waiting = false;
}

void LoopbackListener::answered(SoupServerMessage* message) {
  Connection* connection = connection_of(message);
  if (connection != nullptr && !connection->shut) {
    connection->waiting = true;
    connection->waiting_since = Clock::now();
  }
}

void LoopbackListener::shut(SoupServerMessage* message) {
  if (Connection* connection = connection_of(message)) shut(*connection);
}

gboolean LoopbackListener::on_sweep(gpointer raw) {
  auto* self = static_cast<LoopbackListener*>(raw);
  const auto now = Clock::now();
  for (auto& [stream, connection] : self->connections_) {
    if (connection.waiting && now - connection.waiting_since >= self->limits_.idle_timeout) self->shut(connection);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace qv
