/*
 * Hosts the page in a GTK window holding a WebKit web view, and answers the page over three custom
 * schemes: one serves embedded assets, one carries commands to the core, and one serves local
 * files. Calls from the command scheme, batches and bulk user messages each wait in pending_,
 * keyed by call id, until deliver gets their reply from the core. Channel messages sent meanwhile
 * are run as script in the page or written into the batch stream. Leaving the page marks every
 * pending caller gone, and a web process that ends is reloaded as WebProcessRecovery decides.
 */
#include "shell/window_shell.h"

#include <gio/gunixinputstream.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "shell/batch_frames.h"
#include "shell/gl_renderer.h"
#include "shell/gzip_text.h"
#include "shell/local_file.h"
#include "shell/page_extension_folder.h"
#include "shell/reply_bytes.h"
#include "shell/reply_frames.h"
#include "shell/reply_input_stream.h"
#include "shell/soup_headers.h"
#include "shell/url_text.h"
#include "shell/window_icon.h"

namespace qv {
namespace {

constexpr const char* kPageScheme = "quorvastile";
constexpr const char* kCommandScheme = "quorvastile-ipc";
constexpr const char* kFileScheme = "quorvastile-asset";
// The page's own origin. It appears in every CORS header, in the user script's allowed pattern,
// and as the extension's start-up data.
constexpr const char* kPageOrigin = "quorvastile://app";
// Handed to the page in the bootstrap script as the bases it calls commands and files under.
constexpr const char* kCommandBase = "quorvastile-ipc://localhost/";
constexpr const char* kFileBase = "quorvastile-asset://localhost/";
constexpr const char* kDropEvent = "drag-drop";
constexpr const char* kCloseEvent = "close-request";

// The window paints the page's colour itself, under the web view: the frames before the page's first show
// that colour, never the theme's. The window is opaque, so the colour's alpha plays no part.
void paint_window_background(GtkWidget* window, const Rgba& colour) {
  // Only red, green and blue go into the CSS: a background of 30, 30, 46 gives "window {
  // background-color: rgb(30,30,46); }".
  const std::string css = "window { background-color: rgb(" + std::to_string(colour.red) + "," +
                          std::to_string(colour.green) + "," + std::to_string(colour.blue) + "); }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so this one can be dropped.
  g_object_unref(provider);
}

std::string header_value(SoupMessageHeaders* headers, const char* name) {
  // A missing header list and a missing header both read as an empty string.
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

std::string read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (stream == nullptr) return body;
  char piece[65536];
  gsize got = 0;
  // read_all fills the whole buffer unless the body ends, so a short read marks the end and saves
  // one more read. A body of 70000 bytes takes one read of 65536 and one of 4464. A failed read
  // ends the loop with what was read so far.
  while (g_input_stream_read_all(stream, piece, sizeof piece, &got, nullptr, nullptr) && got > 0) {
    body.append(piece, got);
    if (got < sizeof piece) break;
  }
  // get_http_body hands over a reference, which is released here.
  g_object_unref(stream);
  return body;
}

// Finishes a scheme request with a status, headers and a body stream of `length` bytes.
void finish(WebKitURISchemeRequest* request, int status, const HeaderList& headers, GInputStream* body,
            gint64 length) {
  // A length of -1 leaves the size unknown, as for streams and batches.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* list = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    // Content-Type is set as the response's content type and is also kept as an ordinary header.
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(list, name.c_str(), value.c_str());
  }
  // The response takes the header list over, so it is not freed here.
  webkit_uri_scheme_response_set_http_headers(response, list);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Takes `bytes` over.
void finish_owned(WebKitURISchemeRequest* request, int status, const HeaderList& headers, GBytes* bytes) {
  // The memory stream holds its own reference to the bytes, which keeps them alive after the unref
  // below until the web view has read them.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish(request, status, headers, stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_bytes(WebKitURISchemeRequest* request, int status, const HeaderList& headers, std::string_view data) {
  // g_bytes_new copies the data, so the caller's view need not outlive the request.
  finish_owned(request, status, headers, g_bytes_new(data.data(), data.size()));
}

// JSON replies from this size on go gzip-compressed (gzip_text.h); a folder of a few thousand entries.
constexpr std::size_t kGzipFrom = 256 * 1024;

// x-qv-messages tells the page how many channel messages came before this reply. The expose list
// lets the page's script read the x-qv headers across origins.
HeaderList command_headers(bool ok, std::string_view content_type, std::uint64_t messages) {
  return {{"Content-Type", std::string(content_type)},
          {"x-qv-status", ok ? "ok" : "error"},
          {"x-qv-messages", std::to_string(messages)},
          {"Access-Control-Allow-Origin", kPageOrigin},
          {"Access-Control-Expose-Headers", "x-qv-status, x-qv-messages, x-qv-encoding"},
          {"Cache-Control", "no-store"}};
}

// Raw bytes go as they are, without a copy, or as frames while they are read; JSON from kGzipFrom bytes on goes
// compressed.
void answer_reply(WebKitURISchemeRequest* request, Reply reply, std::uint64_t messages) {
  if (reply.ok() && reply.is_stream()) {
    // Its length is unknown until the file has been read to its end.
    GInputStream* stream = reply_input_stream_new(reply.stream());
    finish(request, 200, command_headers(true, kReplyStreamType, messages), stream, -1);
    g_object_unref(stream);
    return;
  }
  // A failed reply still goes with status 200, as JSON; the page learns the outcome from
  // x-qv-status.
  const bool bytes = reply.ok() && reply.is_bytes();
  HeaderList headers = command_headers(reply.ok(), bytes ? "application/octet-stream" : "application/json", messages);
  if (bytes) {
    finish_owned(request, 200, headers, take_reply_body(std::move(reply)));
    return;
  }
  const std::string text = reply.body_text();
  // Below 256 KiB the text goes as it is. A text of 300000 bytes is gzipped, and x-qv-encoding
  // tells the page to inflate it.
  if (text.size() < kGzipFrom) {
    finish_bytes(request, 200, headers, text);
    return;
  }
  headers.emplace_back("x-qv-encoding", "gzip");
  finish_bytes(request, 200, headers, gzip_text(text));
}

// Gives the page its transport name, invoke key and the two scheme bases as
// window.__QUORVASTILE__, assigned in one statement.
std::string bootstrap_script(std::string_view key) {
  Json shell;
  shell["transport"] = "window";
  shell["key"] = key;
  shell["ipc"] = kCommandBase;
  shell["files"] = kFileBase;
  return "window.__QUORVASTILE__=" + json_text(shell) + ";";
}

// Joins a GLib user folder with the package identifier, giving the program's own data and cache
// folders.
std::filesystem::path app_folder(const gchar* base, std::string_view identifier) {
  return std::filesystem::path(base) / std::string(identifier);
}

// A drag counts only when it comes from outside this program (it has no source widget) and offers
// text/uri-list. Drags that begin inside the view are left to WebKit.
bool external_file_drag(GdkDragContext* drag) {
  if (gtk_drag_get_source_widget(drag) != nullptr) return false;
  for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr; target = target->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
    const bool uris = g_strcmp0(name, "text/uri-list") == 0;
    g_free(name);
    if (uris) return true;
  }
  return false;
}

}  // namespace

WindowShell::WindowShell(const AppContext& context, CoreHost& core, WindowStateKeeper& keeper)
    : context_(context), core_(core), keeper_(keeper) {
  // Data and cache go under per-program folders, so the page's storage is kept from run to run.
  const auto data = app_folder(g_get_user_data_dir(), context.package.identifier);
  const auto cache = app_folder(g_get_user_cache_dir(), context.package.identifier);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // Called before the web view is made, so the context carries the folder from its first web
  // process on.
  use_page_extension(web_context_, kPageOrigin);
  // Each handler gets this window as user data with no destroy notify; the context itself is
  // released in the destructor.
  webkit_web_context_register_uri_scheme(web_context_, kPageScheme, &WindowShell::on_page_request, this, nullptr);
  webkit_web_context_register_uri_scheme(web_context_, kCommandScheme, &WindowShell::on_command_request, this,
                                         nullptr);
  webkit_web_context_register_uri_scheme(web_context_, kFileScheme, &WindowShell::on_file_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  for (const char* scheme : {kPageScheme, kCommandScheme, kFileScheme}) {
    // Secure schemes are treated like HTTPS, so calls between the three are not blocked as mixed
    // content.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  }
  // WebKit's player reads no custom scheme: the page gives it sound and video at their file:// address, which a
  // local page may load.
  webkit_security_manager_register_uri_scheme_as_local(security, kPageScheme);
  // With CORS enabled, the page's fetches to these two schemes go through preflight and the
  // Access-Control headers this file sends.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kCommandScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kFileScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The invoke key is written into the page's script here, and each command request must bring it
  // back in x-qv-key.
  const std::string script = bootstrap_script(core_.bridge().key().text());
  const std::string page_pattern = std::string(kPageOrigin) + "/*";
  const gchar* allowed[] = {page_pattern.c_str(), nullptr};
  // Injected only into the top frame and only for URLs under the page origin, so no other page
  // loaded in the view is given the key.
  WebKitUserScript* bootstrap =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(content, bootstrap);
  webkit_user_script_unref(bootstrap);

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content, nullptr));
  g_object_unref(content);
  // A local page is otherwise given an origin of its own, which its storage and its calls to the core fail on.
  webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(view_), TRUE);
  // On a layout without Latin letters the engine binds no paste key, and the page pastes through the engine's
  // command (ui/engine_edit_keys.ts), which takes text copied in another program only with this.
  webkit_settings_set_javascript_can_access_clipboard(webkit_web_view_get_settings(view_), TRUE);
  // configure_window uses view_, so it runs only after the view exists.
  configure_window();
  // From here on, the core's replies and channel messages come into deliver.
  core_.set_deliver([this](Outgoing item) { deliver(std::move(item)); });
}

WindowShell::~WindowShell() {
  // The core's callback is cleared first, so no reply reaches deliver while the window is being
  // torn down.
  core_.set_deliver(nullptr);
  // A leave check still queued would otherwise run with this window gone.
  if (leave_source_ != 0) g_source_remove(leave_source_);
  // Requests and messages still waiting are released without an answer.
  forget_pending();
  g_object_unref(web_context_);
}

void WindowShell::configure_window() {
  const WindowConfig& config = context_.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(config.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  // Only the minimum size is taken from the hints.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (config.centred) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icon = window_icon()) {
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }
  // The config gives channels from 0 to 255 and GdkRGBA wants 0 to 1: a channel of 128 becomes
  // about 0.502.
  const GdkRGBA background{config.background.red / 255.0, config.background.green / 255.0,
                           config.background.blue / 255.0, config.background.alpha / 255.0};
  // The view paints the same colour as the window until the page draws.
  webkit_web_view_set_background_color(view_, &background);
  paint_window_background(window_, config.background);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Closing goes through on_close_request, which may keep the window open and ask the page first.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&WindowShell::on_close_request), this);
  // Destroying the window ends gtk_main, after which the caller saves the window state and exits.
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = GTK_WIDGET(view_);
  g_signal_connect(view, "drag-motion", G_CALLBACK(&WindowShell::on_drag_motion), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&WindowShell::on_drag_drop), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(&WindowShell::on_drag_data), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(&WindowShell::on_drag_leave), this);
  // The web view's own menu (Back, Reload...) would only lose the page's state.
  g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                        WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WindowShell::on_load_changed), this);
  g_signal_connect(view, "user-message-received", G_CALLBACK(&WindowShell::on_user_message), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WindowShell::on_web_process_ended), this);
}

void WindowShell::open() {
  const WindowConfig& config = context_.window;
  // restore runs before the window is shown and track runs after, so the first show already uses
  // what was restored.
  keeper_.restore(GTK_WINDOW(window_), std::string(config.label), config.min_width, config.min_height);
  gtk_widget_show_all(window_);
  keeper_.track(GTK_WINDOW(window_), std::string(config.label));
  // When GL draws in software, the view gets no hardware acceleration from the first load on.
  if (gl_draws_in_software()) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  load_page();
}

void WindowShell::load_page() {
  const std::string start = std::string(kPageOrigin) + "/" + std::string(context_.window.page);
  webkit_web_view_load_uri(view_, start.c_str());
}

void WindowShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  // Every new load ends the calls of the page that is being left.
  if (event == WEBKIT_LOAD_STARTED) self->stop_page_calls();
  // Only a finished load lets the next end of the web process count as an ordinary reload.
  if (event == WEBKIT_LOAD_FINISHED) self->recovery_.page_loaded();
}

void WindowShell::on_web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  self->stop_page_calls();
  // An end the program asked for through WebKit's API is not recovered from; only the page's calls
  // are stopped.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The new page must ask again for drop events, and the old requests are released unanswered.
  self->forget_pending();
  self->drops_wanted_ = false;
  switch (self->recovery_.process_ended()) {
    case WebProcessRecovery::Step::reload:
      g_warning("the page's web process ended; loading the page again");
      return self->load_page();
    case WebProcessRecovery::Step::reload_without_acceleration:
      g_warning("the page's web process ended while the page was loading; drawing without hardware acceleration");
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      return self->load_page();
    case WebProcessRecovery::Step::give_up:
      g_warning("the page's web process ended again while the page was loading; the page is not loaded again");
      return;
  }
}

// A page that is left takes no more answers: the calls it made stop, and their answers are dropped as they come.
void WindowShell::stop_page_calls() {
  // The entries stay in pending_; only their caller watches are marked gone.
  for (const auto& [id, call] : pending_) call.caller->gone();
  core_.page_left();
  // A new page must listen for close-request again before a close waits for it.
  close_asks_page_ = false;
}

gboolean WindowShell::on_close_request(GtkWidget*, GdkEvent*, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  // A page that does not answer never keeps the window open.
  if (self->closing_ || !self->close_asks_page_ || !webkit_web_view_get_is_web_process_responsive(self->view_)) {
    return FALSE;
  }
  self->run_script(std::string("window.__QUORVASTILE__.emit(\"") + kCloseEvent + "\",null);");
  // TRUE stops the delete-event, so the window stays open until the page calls shell:window.close.
  return TRUE;
}

void WindowShell::forget_pending() {
  for (auto& [id, call] : pending_) {
    // Each entry holds one reference, to its request or to its user message, whichever carried it;
    // batch entries hold neither.
    if (call.request != nullptr) g_object_unref(call.request);
    if (call.message != nullptr) g_object_unref(call.message);
  }
  pending_.clear();
}

void WindowShell::on_page_request(WebKitURISchemeRequest* request, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  // An unknown path ends with a GIO not-found error, not an HTTP status.
  const auto asset = serve_asset(*self->context_.assets, webkit_uri_scheme_request_get_path(request));
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string_view body(reinterpret_cast<const char*>(asset->body.data()), asset->body.size());
  finish_bytes(request, 200, {{"Content-Type", std::string(asset->content_type)}, {"X-Content-Type-Options", "nosniff"}},
               body);
}

void WindowShell::on_command_request(WebKitURISchemeRequest* request, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  const std::string method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  // A preflight is answered without any key check. It allows POST and echoes the asked headers, or
  // * when none were named, for 600 seconds.
  if (method == "OPTIONS") {
    const std::string asked = header_value(headers, "Access-Control-Request-Headers");
    return finish_bytes(request, 204,
                        {{"Access-Control-Allow-Origin", kPageOrigin},
                         {"Access-Control-Allow-Methods", "POST"},
                         {"Access-Control-Allow-Headers", asked.empty() ? "*" : asked},
                         {"Access-Control-Max-Age", "600"}},
                        {});
  }
  const std::string key = header_value(headers, "x-qv-key");
  // Anything other than a POST with the matching invoke key gets 403 before its body is read or
  // its name decoded.
  if (method != "POST" || !self->core_.bridge().key().matches(key)) {
    return finish_bytes(request, 403, {{"Access-Control-Allow-Origin", kPageOrigin}}, {});
  }
  const std::string path = webkit_uri_scheme_request_get_path(request);
  // The leading slash is dropped, then the rest is decoded: "/fs%3Aread" gives "fs:read". A
  // malformed escape gives an empty name.
  const std::string name = percent_decode(std::string_view(path).substr(path.starts_with('/') ? 1 : 0)).value_or("");
  std::string body = read_body(request);
  // Commands with the shell prefix are run by the window and never reach the core's bridge.
  if (name.starts_with(kShellCommandPrefix)) return self->run_shell_command(request, name, body);

  if (name == kBatchCommand) return self->run_batch(request, key, headers, body);

  IncomingCall call;
  call.call_id = ++self->next_call_;
  call.name = name;
  call.key = key;
  call.content_type = header_value(headers, "Content-Type");
  call.body = std::move(body);
  call.headers = std::make_shared<const Headers>(lower_case_headers(headers));
  // x-qv-call is the page's own number for the call, used to route channel messages back. A
  // missing or non-numeric value leaves it at 0.
  const std::string page_call = header_value(headers, "x-qv-call");
  std::uint64_t page_number = 0;
  std::from_chars(page_call.data(), page_call.data() + page_call.size(), page_number);
  g_debug("command %s", name.c_str());
  // The request stays referenced until deliver answers it or forget_pending drops it.
  self->receive(std::move(call), PendingCall{static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), page_number,
                                             0, nullptr, 0, std::make_shared<CallerWatch>()});
}

void WindowShell::receive(IncomingCall call, PendingCall pending) {
  const std::uint64_t id = call.call_id;
  // The call and its pending entry share one caller watch, so stop_page_calls reaches the call
  // inside the core.
  call.caller = pending.caller;
  // Stored before the bridge sees the call, so that an answer given at once, the wrong-key one
  // below included, finds its entry.
  pending_[id] = std::move(pending);
  if (!core_.bridge().receive(std::move(call))) deliver({id, Reply::error(Failure::fault("Wrong invoke key.")), 0, {}});
}

// The answer starts at once and carries each call's messages and reply as they come; each call is received as
// if it had come alone.
void WindowShell::run_batch(WebKitURISchemeRequest* request, const std::string& key, SoupMessageHeaders* headers,
                            const std::string& body) {
  // The call count is checked before the batch is parsed; too many calls are answered with 413.
  if (has_too_many_calls(body)) {
    return finish_bytes(request, 413, {{"Access-Control-Allow-Origin", kPageOrigin}}, too_many_calls_text());
  }
  const auto calls = read_batch(body);
  // A batch must parse and carry the batch content type, or it gets 400.
  if (!calls || header_value(headers, "Content-Type") != kBatchType) {
    return finish_bytes(request, 400, {{"Access-Control-Allow-Origin", kPageOrigin}}, "Malformed batch.");
  }
  std::shared_ptr<BatchStream> stream;
  try {
    // Opening the stream can fail with a system error, which is answered as 503 with its text.
    stream = BatchStream::open(calls->size());
  } catch (const std::system_error& error) {
    return finish_bytes(request, 503, {{"Access-Control-Allow-Origin", kPageOrigin}}, error.what());
  }
  GInputStream* input = stream->take_input();
  // The response starts before any call runs. Its length is unknown, and frames are written as
  // answers arrive.
  finish(request, 200,
         {{"Content-Type", std::string(kBatchType)}, {"Access-Control-Allow-Origin", kPageOrigin},
          {"Cache-Control", "no-store"}},
         input, -1);
  g_object_unref(input);
  // All calls of the batch share one lower-cased copy of the request's headers.
  const auto lower = std::make_shared<const Headers>(lower_case_headers(headers));
  std::vector<IncomingCall> incoming;
  for (std::uint32_t index = 0; index < calls->size(); ++index) {
    // A batch entry has no request or message; deliver writes its frames into the shared stream
    // under its index.
    PendingCall pending{nullptr, 0, 0, stream, index, std::make_shared<CallerWatch>()};
    incoming.push_back(
        {++next_call_, (*calls)[index].name, key, "application/json", (*calls)[index].arguments, lower, pending.caller});
    pending_[incoming.back().call_id] = std::move(pending);
  }
  // receive_batch returns the ids it did not take, and each gets a wrong-key error frame.
  for (const std::uint64_t id : core_.bridge().receive_batch(std::move(incoming))) {
    deliver({id, Reply::error(Failure::fault("Wrong invoke key.")), 0, {}});
  }
}

void WindowShell::run_shell_command(WebKitURISchemeRequest* request, const std::string& name, const std::string& body) {
  // An empty body reads as an empty object. Unparseable JSON gives a discarded value, which is no
  // object, so the checks below treat it as carrying no arguments.
  const Json args = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
  // Shell commands answer with no channel messages counted.
  const auto answer = [&](Reply reply) { answer_reply(request, std::move(reply), 0); };
  // Each shell command must be permitted for this window's label.
  if (!context_.permits(name, context_.window.label)) {
    return answer(Reply::error(Failure::fault(name + " not allowed on window " + std::string(context_.window.label))));
  }
  if (name == "shell:window.close") {
    closing_ = true;  // the page asked, or had nothing to ask
    answer(Reply::value(nullptr));
    // Closing after the answer lets the page's call settle first.
    g_idle_add([](gpointer window) { gtk_window_close(GTK_WINDOW(window)); return G_SOURCE_REMOVE; }, window_);
  } else if (name == "shell:webview.set_zoom") {
    // A factor that is missing or not a number becomes 0 and is refused like a negative one; 1.5
    // sets the zoom level to 1.5.
    const auto factor = args.is_object() && args.contains("factor") && args["factor"].is_number()
                            ? args["factor"].get<double>()
                            : 0.0;
    if (!std::isfinite(factor) || factor <= 0) return answer(Reply::error(Failure::fault("invalid zoom factor")));
    webkit_web_view_set_zoom_level(view_, factor);
    answer(Reply::value(nullptr));
  } else {
    // Any shell command that reaches this branch sets or clears an event's flag: only
    // shell:event.listen sets it, and every other name clears it.
    const bool listen = name == "shell:event.listen";
    const std::string event = args.is_object() ? args.value("event", "") : "";
    if (event == kDropEvent) {
      drops_wanted_ = listen;
    } else if (event == kCloseEvent) {
      close_asks_page_ = listen;
    } else {
      return answer(Reply::error(Failure::fault("unknown event")));
    }
    answer(Reply::value(nullptr));
  }
}

void WindowShell::deliver(Outgoing item) {
  // An answer for an id no longer pending is dropped, for instance after forget_pending or after
  // the call was already answered.
  const auto found = pending_.find(item.call_id);
  if (found == pending_.end()) return;
  PendingCall& call = found->second;
  if (call.batch) {
    // A channel message in a batch becomes a channel frame in the stream, and the entry stays.
    if (!item.reply) return call.batch->write(channel_frame(item.channel, item.message));
    call.batch->write(reply_frame(call.batch_index, *item.reply));
    call.batch->replied();
    pending_.erase(found);
    return;
  }
  if (!item.reply) {
    // Counts the messages sent ahead of the reply, which the reply then reports in x-qv-messages.
    ++call.messages;
    // item.message goes into the script as it is, as a JavaScript value, addressed by the page's
    // call number and the channel.
    run_script("window.__QUORVASTILE__.deliver(" + std::to_string(call.page_call) + "," +
               std::to_string(item.channel) + "," + item.message + ");");
    return;
  }
  g_debug("answered %s", item.reply->ok() ? "ok" : "error");
  // A call that came as a user message goes to answer_bulk, which erases its own entry once it has
  // sent the reply.
  if (call.message != nullptr) return answer_bulk(item.call_id, std::move(*item.reply));
  answer_reply(call.request, std::move(*item.reply), call.messages);
  g_object_unref(call.request);
  pending_.erase(found);
}

void WindowShell::run_script(const std::string& script) {
  // No callback is given, so the script's result and any error go unseen.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Looked at, opened and (for a part) read on the blocking pool; the request is finished on the main loop. A
// whole file is handed over as a stream, which the web view reads on GLib's worker threads.
void WindowShell::on_file_request(WebKitURISchemeRequest* request, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  std::string file_path = percent_decode(std::string_view(path).substr(path.starts_with('/') ? 1 : 0)).value_or("");
  std::string range_header = header_value(webkit_uri_scheme_request_get_http_headers(request), "Range");
  // The request is held until its closure finishes it on the main loop.
  g_object_ref(request);
  LocalFileSource& files = self->core_.local_files();
  // files is captured by reference, so the core's file source must outlive the job.
  self->core_.run_blocking([request, &files, file_path = std::move(file_path),
                            range_header = std::move(range_header)]() -> std::function<void()> {
    auto opened = files.open(file_path);
    // A refusal carries its own status and text, which the page gets as plain text.
    if (auto* refusal = std::get_if<LocalFileRefusal>(&opened)) {
      return [request, refusal = std::move(*refusal)] {
        finish_bytes(request, refusal.status,
                     {{"Content-Type", "text/plain; charset=utf-8"}, {"Access-Control-Allow-Origin", kPageOrigin}},
                     refusal.text);
        g_object_unref(request);
      };
    }
    auto& file = std::get<LocalFile>(opened);
    const RangeAnswer range =
        answer_range(range_header.empty() ? std::nullopt : std::optional<std::string_view>(range_header), file.size);
    HeaderList headers = local_file_headers(file.content_type, range, file.size);
    headers.emplace_back("Access-Control-Allow-Origin", kPageOrigin);
    headers.emplace_back("Access-Control-Expose-Headers",
                         "Content-Range, Content-Security-Policy, X-Content-Type-Options");
    // The length is always the range's, whether for the whole file or for a part.
    headers.emplace_back("Content-Length", std::to_string(range.length));
    if (range.status == 200) {
      // Released from the LocalFile so that its destructor does not close what the unix stream
      // will own.
      const int fd = file.fd.release();
      return [request, headers = std::move(headers), fd, length = range.length] {
        // TRUE makes the stream close the descriptor when it is finalized.
        GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
        finish(request, 200, headers, stream, static_cast<gint64>(length));
        g_object_unref(stream);
        g_object_unref(request);
      };
    }
    // A part is read into memory here, on the blocking pool, and sent with the range's status.
    auto part = std::make_shared<Bytes>(files.read_part(file.fd.get(), range.first, range.length));
    return [request, headers = std::move(headers), part, status = range.status] {
      finish_bytes(request, status, headers, {reinterpret_cast<const char*>(part->data()), part->size()});
      g_object_unref(request);
    };
  });
}

gboolean WindowShell::on_drag_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time,
                                     gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  if (!external_file_drag(drag)) return FALSE;
  // The page is given positions in device pixels: at a scale of 2, a drag at 100,40 is reported at
  // 200,80.
  const int scale = gtk_widget_get_scale_factor(widget);
  self->drag_x_ = x * scale;
  self->drag_y_ = y * scale;
  // A new motion cancels a queued leave check, since the drag is still over the view.
  if (self->leave_source_ != 0) {
    g_source_remove(self->leave_source_);
    self->leave_source_ = 0;
  }
  // The first motion asks for the URI list, so that enter can be reported with its paths. Later
  // motions report over without paths.
  if (!self->dragging_) {
    self->dragging_ = true;
    self->awaited_data_ = DropPhase::enter;
    gtk_drag_get_data(widget, drag, gdk_atom_intern_static_string("text/uri-list"), time);
  } else {
    self->emit_drop("over", {});
  }
  // Accepting as a copy shows the drop as allowed.
  gdk_drag_status(drag, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean WindowShell::on_drag_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time,
                                   gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  if (!external_file_drag(drag)) return FALSE;
  if (self->leave_source_ != 0) {
    g_source_remove(self->leave_source_);
    self->leave_source_ = 0;
  }
  const int scale = gtk_widget_get_scale_factor(widget);
  self->drag_x_ = x * scale;
  self->drag_y_ = y * scale;
  // The data that arrives next is taken as the drop's.
  self->awaited_data_ = DropPhase::drop;
  gtk_drag_get_data(widget, drag, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void WindowShell::on_drag_data(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint,
                               guint time, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  // The exchange clears the wait, so only data this window asked for is handled here; anything
  // else is left to WebKit.
  const DropPhase phase = std::exchange(self->awaited_data_, DropPhase::none);
  if (phase == DropPhase::none) return;
  // Stops WebKit's own handler from also taking the data.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      // URIs that are not local file paths are skipped.
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  if (phase == DropPhase::enter) {
    self->emit_drop("enter", paths);
    return;
  }
  // The drag ends here, so a leave check queued before the drop finds nothing to report.
  self->dragging_ = false;
  self->emit_drop("drop", paths);
  // Marks the drop as a success, and the source is not asked to delete its files.
  gtk_drag_finish(drag, TRUE, FALSE, time);
}

void WindowShell::on_drag_leave(GtkWidget* widget, GdkDragContext* drag, guint, gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  if (!self->dragging_ || !external_file_drag(drag)) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave right before a drop; only a leave that no drop follows is one.
  if (self->leave_source_ == 0) self->leave_source_ = g_idle_add(&WindowShell::on_leave_settled, self);
}

gboolean WindowShell::on_leave_settled(gpointer raw) {
  auto* self = static_cast<WindowShell*>(raw);
  self->leave_source_ = 0;
  // A drop still awaiting its data means the leave belonged to that drop, so no leave is sent.
  if (self->dragging_ && self->awaited_data_ != DropPhase::drop) {
    self->dragging_ = false;
    self->emit_drop("leave", {});
  }
  return G_SOURCE_REMOVE;
}

void WindowShell::emit_drop(std::string_view type, const std::vector<std::string>& paths) {
  // Nothing is sent until the page has listened for drag-drop, though the drag itself is still
  // accepted.
  if (!drops_wanted_) return;
  Json payload;
  payload["type"] = type;
  payload["position"] = {{"x", drag_x_}, {"y", drag_y_}};
  // Only enter and drop carry paths; over and leave carry only the position.
  if (type == "enter" || type == "drop") payload["paths"] = paths;
  run_script(std::string("window.__QUORVASTILE__.emit(\"") + kDropEvent + "\"," + json_text(payload) + ");");
}

}  // namespace qv
