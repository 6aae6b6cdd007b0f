#include "shell/loopback_server.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "shell/batch_frames.h"
#include "shell/loopback_file_answer.h"
#include "shell/loopback_request_body.h"
#include "shell/reply_bytes.h"
#include "shell/reply_frames.h"
#include "shell/secret_compare.h"
#include "shell/soup_headers.h"
#include "shell/url_text.h"

namespace qv {
namespace {

constexpr std::string_view kCommandRoute = "/__qv/ipc/";
constexpr std::string_view kFileRoute = "/__qv/file/";
constexpr std::string_view kSessionCookie = "qv_session";
constexpr std::string_view kKeyStorage = "qv-invoke-key";  // the tab's session storage, which no other port shares
constexpr std::string_view kStreamType = kReplyStreamType;
constexpr const char* kTooLarge = "qv-too-large";
constexpr std::string_view kUsedToken = "This launch address was already used or is wrong.";
// No other site may show the page in a frame of its own (the page's own policy travels in its document, where
// browsers ignore this directive).
constexpr const char* kNoFraming = "frame-ancestors 'none'";

const char* launch_token(GHashTable* query) {
  return query ? static_cast<const char*>(g_hash_table_lookup(query, "token")) : nullptr;
}

std::string_view header(SoupServerMessage* message, const char* name) {
  const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
  return value ? std::string_view(value) : std::string_view();
}

std::size_t header_count(SoupServerMessage* message, const char* name) {
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  std::size_t count = 0;
  const char* found = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &found, &value)) {
    if (g_ascii_strcasecmp(found, name) == 0) ++count;
  }
  return count;
}

// A load of the page as the document of a tab, by the tab itself or typed in by the user, as the browser's fetch
// metadata says: not an image, a frame or a link of another page, which another port of 127.0.0.1 may put up
// (its requests carry the session cookie, since that port is the same site). Without the metadata it is none.
bool loads_page_as_document(SoupServerMessage* message) {
  const std::string_view site = header(message, "Sec-Fetch-Site");
  return header(message, "Sec-Fetch-Dest") == "document" && header(message, "Sec-Fetch-Mode") == "navigate" &&
         (site == "same-origin" || site == "none");
}

std::string request_path(SoupServerMessage* message) { return g_uri_get_path(soup_server_message_get_uri(message)); }

void answer_text(SoupServerMessage* message, unsigned status, std::string_view text) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

// libsoup reads a body before it answers, however long the client takes to send it.
bool announces_body(SoupServerMessage* message) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  switch (soup_message_headers_get_encoding(headers)) {
    case SOUP_ENCODING_NONE: return false;
    case SOUP_ENCODING_CONTENT_LENGTH: return soup_message_headers_get_content_length(headers) > 0;
    default: return true;
  }
}

void set_headers(SoupServerMessage* message, const HeaderList& headers) {
  SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : headers) soup_message_headers_replace(response, name.c_str(), value.c_str());
}

void append(SoupServerMessage* message, std::string_view bytes) {
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, bytes.data(),
                           bytes.size());
}

// Frames whose raw answer bytes the caller has taken once libsoup has written them to the socket and let them go
// (or the message is gone).
struct HeldAnswers {
  std::string frames;
  std::size_t answer_bytes;
  std::shared_ptr<CallerWatch> caller;
};

void append_held(SoupServerMessage* message, std::string frames, std::size_t answer_bytes,
                 std::shared_ptr<CallerWatch> caller) {
  if (frames.empty()) return;
  auto held = std::make_unique<HeldAnswers>(HeldAnswers{std::move(frames), answer_bytes, std::move(caller)});
  const std::string& text = held->frames;
  GBytes* chunk = g_bytes_new_with_free_func(text.data(), text.size(), [](gpointer raw) {
    const std::unique_ptr<HeldAnswers> answers(static_cast<HeldAnswers*>(raw));
    answers->caller->answers_taken(answers->answer_bytes);
  }, held.release());
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), chunk);
  g_bytes_unref(chunk);
}

// The page reads the invoke key from the tab's session storage, which the launch answer filled.
std::string bootstrap_script() {
  return "<script>(()=>{const key=sessionStorage.getItem(" + json_text(kKeyStorage) +
         ")||\"\";window.__QUORVASTILE__={transport:\"http\",key,ipc:" + json_text(kCommandRoute) +
         ",files:" + json_text(kFileRoute) + "+key+\"/\"};})();</script>";
}

// The answer to the launch address: the key into this tab's session storage, then the page without the token.
std::string launch_document(std::string_view key) {
  return "<!doctype html><meta charset=\"utf-8\"><title>Quorvastile</title><script>sessionStorage.setItem(" +
         json_text(kKeyStorage) + "," + json_text(key) + ");location.replace(\"/\");</script>";
}

std::string too_large_text(bool json) {
  return json ? "The request is too large (at most " + std::to_string(kLargestArguments >> 20) + " MiB of arguments)."
              : "The request is too large (at most " + std::to_string(kLargestRawBody >> 20) + " MiB of data).";
}

bool is_json(std::string_view content_type) { return content_type.starts_with("application/json"); }

// A batch carries JSON arguments only, so it has their cap.
bool has_json_cap(std::string_view content_type) { return is_json(content_type) || content_type == kBatchType; }

void start_stream(SoupServerMessage* message) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
  soup_message_headers_set_encoding(response, SOUP_ENCODING_CHUNKED);
  soup_message_headers_set_content_type(response, std::string(kStreamType).c_str(), nullptr);
  soup_message_headers_replace(response, "Cache-Control", "no-store");
  soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
}

}  // namespace

LoopbackServer::LoopbackServer(const AppContext& context, CoreHost& core, std::uint16_t port, ConnectionLimits limits)
    : context_(context), core_(core), launch_token_(InvokeKey::generate().text()) {
  // No server header at all: an empty one would make libsoup send its own name and version.
  server_ = soup_server_new("server-header", nullptr, nullptr);
  try {
    listener_ = std::make_unique<LoopbackListener>(server_, port, limits,
                                                   [this](const std::string& peer) { connection_ended(peer); });
  } catch (...) {
    g_object_unref(server_);
    throw;
  }
  soup_server_add_early_handler(server_, nullptr, &LoopbackServer::on_head, this, nullptr);
  soup_server_add_handler(server_, nullptr, &LoopbackServer::on_request, this, nullptr);
  core_.set_deliver([this](Outgoing item) { deliver(std::move(item)); });
}

LoopbackServer::~LoopbackServer() {
  core_.set_deliver(nullptr);
  g_signal_handlers_disconnect_by_data(server_, this);
  listener_.reset();
  soup_server_disconnect(server_);
  if (send_source_ != 0) g_source_remove(send_source_);
  for (auto& [message, unsent] : unsent_) g_object_unref(message);
  for (auto& [id, call] : pending_) g_object_unref(call.message);
  g_object_unref(server_);
}

std::string LoopbackServer::launch_address() const {
  return "http://127.0.0.1:" + std::to_string(listener_->port()) + "/?token=" + launch_token_;
}

void LoopbackServer::on_head(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query, gpointer self) {
  auto* server = static_cast<LoopbackServer*>(self);
  // libsoup ends each connection once answered: clients must not keep it for another request.
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
  server->admit(message, query);
}

bool LoopbackServer::refuse(SoupServerMessage* message, unsigned status, std::string_view text) {
  // Whatever body comes is not kept.
  soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
  answer_text(message, status, text);
  // A refused request holds no place while its client sends, or only announces, a body.
  if (announces_body(message)) listener_->refuse_now(message, status, text);
  return false;
}

bool LoopbackServer::admit(SoupServerMessage* message, GHashTable* query) {
  if (!trusted_host(message)) return refuse(message, SOUP_STATUS_FORBIDDEN, "Unknown host.");
  if (!trusted_origin(message)) return refuse(message, SOUP_STATUS_FORBIDDEN, "Foreign origin.");
  if (const char* token = launch_token(query)) {
    // Answered by on_request, which keeps the connection for the page that follows.
    if (token_used_ || !same_secret(token, launch_token_)) return refuse(message, SOUP_STATUS_FORBIDDEN, kUsedToken);
    return true;
  }
  if (!has_session(message)) {
    return refuse(message, SOUP_STATUS_FORBIDDEN, "Open the address that quorvastile-serve printed.");
  }
  const std::string path = request_path(message);
  if (path.starts_with(kCommandRoute)) return admit_command(message);
  const std::string_view method = soup_server_message_get_method(message);
  if (method != "GET" && method != "HEAD") return refuse(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Not allowed.");
  if (path.starts_with(kFileRoute)) {
    const std::string_view rest = std::string_view(path).substr(kFileRoute.size());
    if (!core_.bridge().key().matches(rest.substr(0, rest.find('/')))) {
      return refuse(message, SOUP_STATUS_FORBIDDEN, "Wrong invoke key.");
    }
  }
  return true;
}

bool LoopbackServer::admit_command(SoupServerMessage* message) {
  if (std::string_view(soup_server_message_get_method(message)) != "POST") {
    return refuse(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Commands are POSTs.");
  }
  if (!core_.bridge().key().matches(header(message, "x-qv-key"))) {
    return refuse(message, SOUP_STATUS_FORBIDDEN, "Wrong invoke key.");
  }
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  const SoupEncoding encoding = soup_message_headers_get_encoding(headers);
  if (encoding != SOUP_ENCODING_CONTENT_LENGTH && encoding != SOUP_ENCODING_NONE) {
    return refuse(message, SOUP_STATUS_LENGTH_REQUIRED, "A command needs a Content-Length.");
  }
  const auto length =
      encoding == SOUP_ENCODING_NONE ? 0 : static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  const bool json = has_json_cap(header(message, "Content-Type"));
  if (length > (json ? kLargestArguments : kLargestRawBody)) {
    // The page's own request: its body is read and dropped, then the command answers why.
    soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
    g_object_set_data(G_OBJECT(message), kTooLarge, GINT_TO_POINTER(1));
  } else {
    collect_request_body(message, length, !json);
  }
  return true;
}

bool LoopbackServer::trusted_host(SoupServerMessage* message) const {
  // Two Host headers name two servers: libsoup would take one of them, a proxy on the way perhaps the other.
  if (header_count(message, "Host") != 1) return false;
  const std::string_view host = header(message, "Host");
  const std::string port = ":" + std::to_string(listener_->port());
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool LoopbackServer::trusted_origin(SoupServerMessage* message) const {
  const char* origin = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Origin");
  if (origin == nullptr) return true;
  const std::string port = ":" + std::to_string(listener_->port());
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
  set_headers(message, {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"},
                        {"Referrer-Policy", "no-referrer"}, {"Content-Security-Policy", kNoFraming}});
  const std::string document = launch_document(core_.bridge().key().text());
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, document.data(),
                                   document.size());
}

void LoopbackServer::on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query,
                                gpointer self) {
  auto* server = static_cast<LoopbackServer*>(self);
  // Head and body are in: from now on the connection is busy with its answer, however long that takes.
  server->listener_->request_arrived(message);
  if (launch_token(query) != nullptr) {
    // Checked again: two requests with the token may both have passed their heads' check.
    if (server->token_used_) return answer_text(message, SOUP_STATUS_FORBIDDEN, kUsedToken);
    return server->start_session(message);
  }
  const std::string path = request_path(message);
  if (path.starts_with(kCommandRoute)) {
    const auto name = percent_decode(std::string_view(path).substr(kCommandRoute.size()));
    if (!name) return answer_text(message, SOUP_STATUS_BAD_REQUEST, "Malformed command name.");
    return server->serve_command(message, *name);
  }
  if (path.starts_with(kFileRoute)) {
    const std::string_view rest = std::string_view(path).substr(kFileRoute.size());
    const std::size_t slash = rest.find('/');
    const auto file = slash == std::string_view::npos ? std::nullopt : percent_decode(rest.substr(slash + 1));
    return answer_local_file(server->core_, message, file.value_or(""));
  }
  server->serve_page(message, path);
}

void LoopbackServer::serve_page(SoupServerMessage* message, const std::string& path) {
  auto asset = serve_asset(*context_.assets, path);
  if (!asset) return answer_text(message, SOUP_STATUS_NOT_FOUND, "Not found.");
  std::string body(asset->body.begin(), asset->body.end());
  if (asset->key == "/index.html") {
    // only the tab that holds the invoke key calls, so this is its page loaded again
    if (loads_page_as_document(message)) core_.page_left();
    const std::size_t head = body.find("<head>");
    body.insert(head == std::string::npos ? 0 : head + 6, bootstrap_script());
  }
  set_headers(message, {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"},
                        {"Content-Security-Policy", kNoFraming}});
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, std::string(asset->content_type).c_str(), SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

void LoopbackServer::serve_command(SoupServerMessage* message, const std::string& name) {
  const bool too_large = g_object_get_data(G_OBJECT(message), kTooLarge) != nullptr;
  if (name == kBatchCommand) {
    if (too_large) return answer_text(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, too_large_text(true));
    return serve_batch(message);
  }
  start_stream(message);
  if (too_large) {
    append(message, "E" + json_text(Failure::fault(too_large_text(is_json(header(message, "Content-Type")))).json()));
    soup_message_body_complete(soup_server_message_get_response_body(message));
    return;
  }
  IncomingCall call;
  call.call_id = ++next_call_;
  call.name = name;
  call.key = header(message, "x-qv-key");
  call.content_type = header(message, "Content-Type");
  call.body = take_request_body(message);
  call.headers = std::make_shared<const Headers>(lower_case_headers(soup_server_message_get_request_headers(message)));
  call.caller = std::make_shared<CallerWatch>();
  await_replies(message, 1);
  pending_[call.call_id] = {static_cast<SoupServerMessage*>(g_object_ref(message)), std::nullopt, call.caller};
  core_.bridge().receive(std::move(call));
}

// Each call of the batch is received as if it had come alone; their answers share the message's stream.
void LoopbackServer::serve_batch(SoupServerMessage* message) {
  // Of its type only, the body was taken in as text.
  if (header(message, "Content-Type") != kBatchType) {
    return answer_text(message, SOUP_STATUS_BAD_REQUEST, "Malformed batch.");
  }
  std::string body = std::get<std::string>(take_request_body(message));
  const bool too_many = has_too_many_calls(body);
  auto calls = too_many ? std::nullopt : read_batch(body);
  // Arguments may hold a password: from here on only each call's own text does, which is wiped when parsed.
  sodium_memzero(body.data(), body.capacity());
  if (too_many) return answer_text(message, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, too_many_calls_text());
  if (!calls) return answer_text(message, SOUP_STATUS_BAD_REQUEST, "Malformed batch.");
  start_stream(message);
  if (calls->empty()) return soup_message_body_complete(soup_server_message_get_response_body(message));
  // One copy of the request's headers for all its calls.
  const auto headers =
      std::make_shared<const Headers>(lower_case_headers(soup_server_message_get_request_headers(message)));
  const std::string key(header(message, "x-qv-key"));
  // One caller for the whole batch: its calls wait while it leaves their answers unread.
  const auto caller = std::make_shared<CallerWatch>(true);
  await_replies(message, calls->size());
  std::vector<IncomingCall> incoming;
  for (std::uint32_t index = 0; index < calls->size(); ++index) {
    IncomingCall call{++next_call_, (*calls)[index].name, key, "application/json",
                      std::move((*calls)[index].arguments), headers, caller};
    pending_[call.call_id] = {static_cast<SoupServerMessage*>(g_object_ref(message)), index, call.caller};
    incoming.push_back(std::move(call));
  }
  for (const std::uint64_t id : core_.bridge().receive_batch(std::move(incoming))) {
    deliver({id, Reply::error(Failure::fault("Wrong invoke key.")), 0, {}});
  }
}

// The message waits, paused, for `count` replies; a page that goes away first leaves nothing behind: its calls
// stop and their later output is dropped.
void LoopbackServer::await_replies(SoupServerMessage* message, std::size_t count) {
  replies_left_[message] = count;
  g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* finished, gpointer self) {
                     static_cast<LoopbackServer*>(self)->forget_calls(finished);
                   }),
                   this);
  soup_server_message_pause(message);
}

void LoopbackServer::forget_calls(SoupServerMessage* message) {
  streams_.drop(message);
  replies_left_.erase(message);
  if (unsent_.erase(message) > 0) g_object_unref(message);
  std::erase_if(pending_, [message](const auto& entry) {
    if (entry.second.message != message) return false;
    entry.second.caller->gone();
    g_object_unref(message);
    return true;
  });
}

// The calls stop at once; libsoup, which finds the connection closed once the message goes on, then finishes it,
// and its calls are forgotten.
void LoopbackServer::connection_ended(const std::string& peer) {
  std::vector<SoupServerMessage*> waiting;
  for (const auto& [message, left] : replies_left_) {
    if (LoopbackListener::peer_of(message) == peer) waiting.push_back(message);
  }
  for (SoupServerMessage* message : waiting) {
    for (const auto& [id, call] : pending_) {
      if (call.message == message) call.caller->gone();
    }
    soup_server_message_unpause(message);
  }
}

void LoopbackServer::deliver(Outgoing item) {
  const auto found = pending_.find(item.call_id);
  if (found == pending_.end()) return;
  SoupServerMessage* message = found->second.message;
  if (const auto index = found->second.batch_index) {
    UnsentFrames& unsent = unsent_frames(message, found->second.caller);
    unsent.frames += item.reply ? reply_frame(*index, *item.reply) : channel_frame(item.channel, item.message);
    if (item.reply && item.reply->ok() && item.reply->is_bytes()) unsent.answer_bytes += item.reply->data().size();
    if (item.reply) reply_arrived(found);
    return;
  }
  if (!item.reply) {
    append(message, channel_frame(item.channel, item.message));
    soup_server_message_unpause(message);
    return;
  }
  Reply& reply = *item.reply;
  if (reply.ok() && reply.is_stream()) {
    // Stays pending until its last piece: a connection that closes before stops the reading.
    streams_.start(message, reply.stream());
    soup_server_message_unpause(message);
    return;
  }
  append(message, !reply.ok() ? "E" : reply.is_bytes() ? "B" : "J");
  GBytes* payload = take_reply_body(std::move(reply));
  // libsoup refuses empty bytes with a critical warning; an empty body (an empty file's read) needs nothing.
  if (g_bytes_get_size(payload) > 0) {
    soup_message_body_append_bytes(soup_server_message_get_response_body(message), payload);
  }
  g_bytes_unref(payload);
  complete(message);
}

void LoopbackServer::complete(SoupServerMessage* message) {
  soup_message_body_complete(soup_server_message_get_response_body(message));
  replies_left_.erase(message);
  std::erase_if(pending_, [message](const auto& entry) { return entry.second.message == message; });
  g_signal_handlers_disconnect_by_data(message, this);
  soup_server_message_unpause(message);
  g_object_unref(message);
}

// A batch's frames wait for the end of this turn of the main loop (the core's replies come in runs), so that the
// page reads them in a few pieces rather than one per frame.
LoopbackServer::UnsentFrames& LoopbackServer::unsent_frames(SoupServerMessage* message,
                                                            const std::shared_ptr<CallerWatch>& caller) {
  const auto [entry, fresh] = unsent_.try_emplace(message);
  if (fresh) g_object_ref(message);
  entry->second.caller = caller;
  if (send_source_ == 0) {
    send_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &LoopbackServer::send_unsent, this, nullptr);
  }
  return entry->second;
}

void LoopbackServer::reply_arrived(std::map<std::uint64_t, PendingCall>::iterator call) {
  SoupServerMessage* message = call->second.message;
  pending_.erase(call);
  const auto left = replies_left_.find(message);
  if (left != replies_left_.end() && --left->second == 0) {
    replies_left_.erase(left);
    unsent_[message].last = true;
  }
  g_object_unref(message);
}

gboolean LoopbackServer::send_unsent(gpointer self) {
  auto* server = static_cast<LoopbackServer*>(self);
  server->send_source_ = 0;
  for (auto& [message, unsent] : std::exchange(server->unsent_, {})) {
    append_held(message, std::move(unsent.frames), unsent.answer_bytes, unsent.caller);
    if (unsent.last) {
      soup_message_body_complete(soup_server_message_get_response_body(message));
      g_signal_handlers_disconnect_by_data(message, server);
    }
    soup_server_message_unpause(message);
    g_object_unref(message);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace qv
