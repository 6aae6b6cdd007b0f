#include "shell/loopback_server.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "shell/secret_compare.h"
#include "shell/url_text.h"

namespace qv {
namespace {

constexpr std::string_view kCommandRoute = "/__qv/ipc/";
constexpr std::string_view kFileRoute = "/__qv/file/";
constexpr std::string_view kSessionCookie = "qv_session";
constexpr std::string_view kStreamType = "application/x-quorvastile-stream";
constexpr std::uint64_t kFilePiece = 1u << 20;

std::string_view header(SoupServerMessage* message, const char* name) {
  const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
  return value ? std::string_view(value) : std::string_view();
}

void answer_text(SoupServerMessage* message, unsigned status, std::string_view text) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

void set_headers(SoupServerMessage* message, const HeaderList& headers) {
  SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : headers) soup_message_headers_replace(response, name.c_str(), value.c_str());
}

void append(SoupServerMessage* message, std::string_view bytes) {
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, bytes.data(),
                           bytes.size());
}

std::string channel_frame(std::uint32_t channel, std::string_view message) {
  std::string frame(9, '\0');
  frame[0] = 'M';
  const auto length = static_cast<std::uint32_t>(message.size());
  for (int i = 0; i < 4; ++i) {
    frame[1 + i] = static_cast<char>((channel >> (8 * i)) & 0xff);
    frame[5 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
  }
  return frame.append(message);
}

std::string bootstrap_script(std::string_view key) {
  Json shell;
  shell["transport"] = "http";
  shell["key"] = key;
  shell["ipc"] = kCommandRoute;
  shell["files"] = std::string(kFileRoute) + std::string(key) + "/";
  return "<script>window.__QUORVASTILE__=" + json_text(shell) + ";</script>";
}

}  // namespace

// A whole local file sent piece by piece as the connection takes it.
struct LoopbackServer::FilePump {
  dorvex::UniqueFd fd;
  std::uint64_t next = 0;
  std::uint64_t size = 0;

  static void send_next(SoupServerMessage* message, gpointer raw) {
    auto* pump = static_cast<FilePump*>(raw);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    if (pump->next >= pump->size) {
      soup_message_body_complete(body);
      return;
    }
    Bytes piece = read_file_part(pump->fd.get(), pump->next, std::min(kFilePiece, pump->size - pump->next));
    if (piece.empty()) {  // the file got shorter: end the answer early rather than hang
      pump->next = pump->size;
      soup_message_body_complete(body);
      return;
    }
    pump->next += piece.size();
    soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
  }
};

LoopbackServer::LoopbackServer(const AppContext& context, CoreHost& core, std::uint16_t port)
    : context_(context), core_(core), launch_token_(InvokeKey::generate().text()) {
  server_ = soup_server_new("server-header", "", nullptr);
  soup_server_add_handler(server_, nullptr, &LoopbackServer::handle, this, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  GError* error = nullptr;
  const bool listening = soup_server_listen(server_, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    const std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    g_object_unref(server_);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + text);
  }
  GSList* uris = soup_server_get_uris(server_);
  port_ = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  core_.set_deliver([this](Outgoing item) { deliver(std::move(item)); });
}

LoopbackServer::~LoopbackServer() {
  core_.set_deliver(nullptr);
  soup_server_disconnect(server_);
  for (auto& [id, message] : pending_) g_object_unref(message);
  g_object_unref(server_);
}

std::string LoopbackServer::launch_address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + launch_token_;
}

void LoopbackServer::handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query, gpointer self) {
  static_cast<LoopbackServer*>(self)->route(message, query);
}

bool LoopbackServer::trusted_host(SoupServerMessage* message) const {
  const std::string_view host = header(message, "Host");
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool LoopbackServer::trusted_origin(SoupServerMessage* message) const {
  const char* origin = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Origin");
  if (origin == nullptr) return true;
  const std::string port = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

bool LoopbackServer::has_session(SoupServerMessage* message) const {
  if (session_.empty()) return false;
  std::string_view cookies = header(message, "Cookie");
  while (!cookies.empty()) {
    const std::size_t end = std::min(cookies.find(';'), cookies.size());
    std::string_view pair = cookies.substr(0, end);
    cookies.remove_prefix(std::min(end + 1, cookies.size()));
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == kSessionCookie &&
        same_secret(pair.substr(equals + 1), session_)) {
      return true;
    }
  }
  return false;
}

void LoopbackServer::start_session(SoupServerMessage* message) {
  token_used_ = true;
  session_ = InvokeKey::generate().text();
  const std::string cookie = std::string(kSessionCookie) + "=" + session_ + "; Path=/; HttpOnly; SameSite=Strict";
  soup_message_headers_append(soup_server_message_get_response_headers(message), "Set-Cookie", cookie.c_str());
  soup_server_message_set_redirect(message, SOUP_STATUS_SEE_OTHER, "/");
}

void LoopbackServer::route(SoupServerMessage* message, GHashTable* query) {
  if (!trusted_host(message)) return answer_text(message, SOUP_STATUS_FORBIDDEN, "Unknown host.");
  if (!trusted_origin(message)) return answer_text(message, SOUP_STATUS_FORBIDDEN, "Foreign origin.");
  const char* token = query ? static_cast<const char*>(g_hash_table_lookup(query, "token")) : nullptr;
  if (token != nullptr) {
    if (token_used_ || !same_secret(token, launch_token_)) {
      return answer_text(message, SOUP_STATUS_FORBIDDEN, "This launch address was already used or is wrong.");
    }
    return start_session(message);
  }
  if (!has_session(message)) {
    return answer_text(message, SOUP_STATUS_FORBIDDEN, "Open the address that quorvastile-serve printed.");
  }
  const std::string path = g_uri_get_path(soup_server_message_get_uri(message));
  const std::string_view method = soup_server_message_get_method(message);
  if (path.starts_with(kCommandRoute)) {
    if (method != "POST") return answer_text(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Commands are POSTs.");
    const auto name = percent_decode(std::string_view(path).substr(kCommandRoute.size()));
    if (!name) return answer_text(message, SOUP_STATUS_BAD_REQUEST, "Malformed command name.");
    return serve_command(message, *name);
  }
  if (method != "GET" && method != "HEAD") return answer_text(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Not allowed.");
  if (path.starts_with(kFileRoute)) return serve_local_file(message, path.substr(kFileRoute.size()));
  serve_page(message, path);
}

void LoopbackServer::serve_page(SoupServerMessage* message, const std::string& path) {
  auto asset = serve_asset(*context_.assets, path);
  if (!asset) return answer_text(message, SOUP_STATUS_NOT_FOUND, "Not found.");
  std::string body(asset->body.begin(), asset->body.end());
  if (asset->key == "/index.html") {
    const std::size_t head = body.find("<head>");
    body.insert(head == std::string::npos ? 0 : head + 6, bootstrap_script(core_.bridge().key().text()));
  }
  set_headers(message, {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"}});
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, std::string(asset->content_type).c_str(), SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

void LoopbackServer::serve_command(SoupServerMessage* message, const std::string& name) {
  if (!core_.bridge().key().matches(header(message, "x-qv-key"))) {
    return answer_text(message, SOUP_STATUS_FORBIDDEN, "Wrong invoke key.");
  }
  IncomingCall call;
  call.call_id = ++next_call_;
  call.name = name;
  call.key = header(message, "x-qv-key");
  call.content_type = header(message, "Content-Type");
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  call.body.assign(data == nullptr ? "" : data, size);
  g_bytes_unref(body);
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(message),
      [](const char* header_name, const char* value, gpointer headers) {
        std::string lower(header_name);
        for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
        (*static_cast<Headers*>(headers))[lower] = value;
      },
      &call.headers);

  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
  soup_message_headers_set_encoding(response, SOUP_ENCODING_CHUNKED);
  soup_message_headers_set_content_type(response, std::string(kStreamType).c_str(), nullptr);
  soup_message_headers_replace(response, "Cache-Control", "no-store");
  soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
  pending_[call.call_id] = static_cast<SoupServerMessage*>(g_object_ref(message));
  // A page that goes away before the reply leaves nothing behind: its later output is dropped.
  g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* finished, gpointer self) {
                     auto& pending = static_cast<LoopbackServer*>(self)->pending_;
                     for (auto it = pending.begin(); it != pending.end(); ++it) {
                       if (it->second == finished) {
                         g_object_unref(finished);
                         pending.erase(it);
                         return;
                       }
                     }
                   }),
                   this);
  soup_server_message_pause(message);
  core_.bridge().receive(std::move(call));
}

void LoopbackServer::deliver(Outgoing item) {
  const auto found = pending_.find(item.call_id);
  if (found == pending_.end()) return;
  SoupServerMessage* message = found->second;
  if (!item.reply) {
    append(message, channel_frame(item.channel, item.message));
  } else {
    const Reply& reply = *item.reply;
    append(message, !reply.ok() ? "E" : reply.is_bytes() ? "B" : "J");
    append(message, reply.body_text());
    soup_message_body_complete(soup_server_message_get_response_body(message));
    pending_.erase(found);
    g_signal_handlers_disconnect_by_data(message, this);
    soup_server_message_unpause(message);
    g_object_unref(message);
    return;
  }
  soup_server_message_unpause(message);
}

void LoopbackServer::serve_local_file(SoupServerMessage* message, const std::string& rest) {
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos || !core_.bridge().key().matches(std::string_view(rest).substr(0, slash))) {
    return answer_text(message, SOUP_STATUS_FORBIDDEN, "Wrong invoke key.");
  }
  const auto path = percent_decode(std::string_view(rest).substr(slash + 1));
  auto opened = open_local_file(path.value_or(""));
  if (auto* refusal = std::get_if<LocalFileRefusal>(&opened)) {
    return answer_text(message, static_cast<unsigned>(refusal->status), refusal->text);
  }
  auto& file = std::get<LocalFile>(opened);
  const char* range_header = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
  const RangeAnswer range =
      answer_range(range_header ? std::optional<std::string_view>(range_header) : std::nullopt, file.size);
  set_headers(message, local_file_headers(file.content_type, range, file.size));
  soup_server_message_set_status(message, static_cast<unsigned>(range.status), nullptr);
  SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
  soup_message_headers_set_content_length(response, static_cast<goffset>(range.length));
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (std::string_view(soup_server_message_get_method(message)) == "HEAD" || range.length == 0) {
    soup_message_body_complete(body);
    return;
  }
  if (range.status == 206 || range.length <= kFilePiece) {
    const Bytes part = read_file_part(file.fd.get(), range.first, range.length);
    soup_message_body_append(body, SOUP_MEMORY_COPY, part.data(), part.size());
    soup_message_body_complete(body);
    return;
  }
  soup_message_body_set_accumulate(body, FALSE);
  auto pump = std::make_unique<FilePump>(FilePump{std::move(file.fd), 0, file.size});
  FilePump::send_next(message, pump.get());
  g_signal_connect_data(message, "wrote-chunk", G_CALLBACK(&FilePump::send_next), pump.release(),
                        [](gpointer raw, GClosure*) { delete static_cast<FilePump*>(raw); },
                        static_cast<GConnectFlags>(0));
}

}  // namespace qv
