#include "shell/loopback_listener.h"

#include <algorithm>
#include <stdexcept>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// After a failed accept (most likely no descriptor left): soon enough that a freed descriptor is taken at
// once, rare enough that a process without descriptors does not spin.
constexpr guint kRetryMilliseconds = 50;
constexpr int kBacklog = 4096;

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
  for (auto& [stream, connection] : connections_) g_object_weak_unref(stream, &LoopbackListener::on_connection_gone, this);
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

void LoopbackListener::accept_waiting() {
  while (connections_.size() < limits_.max_connections) {
    GError* error = nullptr;
    GSocket* client = g_socket_accept(socket_, nullptr, &error);
    if (client == nullptr) {
      const bool drained = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      g_clear_error(&error);
      if (drained) return;
      // Most likely no descriptor is left. Stop watching, or the waiting connection would wake us without end,
      // and look again shortly: the listening socket stays usable and its queue is taken up then.
      unwatch();
      if (retry_ == 0) retry_ = g_timeout_add(kRetryMilliseconds, &LoopbackListener::on_retry, this);
      return;
    }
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
  unwatch();  // at the cap: further clients wait in the queue until a connection ends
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
  if (Connection* connection = connection_of(message)) {
    connection->waiting = true;
    connection->waiting_since = Clock::now();
  }
}

gboolean LoopbackListener::on_sweep(gpointer raw) {
  auto* self = static_cast<LoopbackListener*>(raw);
  const auto now = Clock::now();
  for (auto& [stream, connection] : self->connections_) {
    if (connection.waiting && now - connection.waiting_since >= self->limits_.idle_timeout) {
      // Shut rather than closed: libsoup sees the end of the stream and lets the connection go itself.
      g_socket_shutdown(connection.socket, TRUE, TRUE, nullptr);
      connection.waiting = false;
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace qv
