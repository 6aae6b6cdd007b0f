// The window's bulk way (bulk_messages.h): calls that the web process extension sends as user messages, with
// their bodies and replies in memory files. Each is received and answered as a call on the command scheme is,
// its channel messages included; only the carrier differs.
#include <gio/gunixfdlist.h>

#include <charconv>
#include <system_error>

#include "shell/batch_frames.h"
#include "shell/bulk_files.h"
#include "shell/bulk_messages.h"
#include "shell/window_shell.h"

namespace qv {
namespace {

// Takes `file` over; a reply without a file tells the page that its call got no answer.
void send_reply(WebKitUserMessage* message, dorvex::UniqueFd file, std::uint64_t messages) {
  GVariant* parameters = g_variant_new(kBulkReplyParameters, static_cast<guint32>(messages));
  GUnixFDList* fds = nullptr;
  if (file) {
    const int fd = file.release();
    fds = g_unix_fd_list_new_from_array(&fd, 1);
  }
  WebKitUserMessage* reply = webkit_user_message_new_with_fd_list(kBulkCallMessage, parameters, fds);
  if (fds) g_object_unref(fds);
  webkit_user_message_send_reply(message, reply);
}

void refuse(WebKitUserMessage* message, const std::string& text) {
  try {
    send_reply(message, reply_file(Reply::error(Failure::fault(text))), 0);
  } catch (const std::system_error&) {
    send_reply(message, {}, 0);
  }
}

}  // namespace

gboolean WindowShell::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer raw) {
  if (g_strcmp0(webkit_user_message_get_name(message), kBulkCallMessage) != 0) return FALSE;
  static_cast<WindowShell*>(raw)->receive_bulk(message);
  return TRUE;
}

void WindowShell::receive_bulk(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  const int files = fds ? g_unix_fd_list_get_length(fds) : 0;
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kBulkCallParameters)) || files > 1) {
    return refuse(message, "Malformed call.");
  }
  const char* name = nullptr;
  const char* headers = nullptr;
  g_variant_get(parameters, "(&s&s)", &name, &headers);
  const dorvex::UniqueFd body(files == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1);
  if (files == 1 && !body) return refuse(message, "The call's body cannot be read.");
  auto read = read_bulk_request(name, headers, body.get());
  if (auto* problem = std::get_if<std::string>(&read)) return refuse(message, *problem);
  BulkRequest& request = std::get<BulkRequest>(read);
  // The window's own commands and batches keep to the command scheme.
  if (request.name.starts_with(kShellCommandPrefix) || request.name == kBatchCommand) {
    return refuse(message, "Not a command for large bodies: " + request.name);
  }
  const std::string page_call = request.headers["x-qv-call"];
  std::uint64_t page_number = 0;
  std::from_chars(page_call.data(), page_call.data() + page_call.size(), page_number);
  IncomingCall call;
  call.call_id = ++next_call_;
  call.name = std::move(request.name);
  call.key = std::move(request.key);
  call.content_type = std::move(request.content_type);
  call.body = std::move(request.body);
  call.headers = std::make_shared<const Headers>(std::move(request.headers));
  PendingCall pending{nullptr, page_number, 0, nullptr, 0, std::make_shared<CallerWatch>()};
  pending.message = WEBKIT_USER_MESSAGE(g_object_ref(message));
  receive(std::move(call), std::move(pending));
}

// A stream is read into its file on the blocking pool; the page that asked may go meanwhile.
void WindowShell::answer_bulk(std::uint64_t id, Reply reply) {
  PendingCall& call = pending_.at(id);
  const auto finish = [this, id](dorvex::UniqueFd file) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    send_reply(found->second.message, std::move(file), found->second.messages);
    g_object_unref(found->second.message);
    pending_.erase(found);
  };
  if (!(reply.ok() && reply.is_stream())) {
    dorvex::UniqueFd file;
    try {
      file = reply_file(reply);
    } catch (const std::system_error& error) {
      g_warning("cannot answer a call: %s", error.what());
    }
    return finish(std::move(file));
  }
  const CancelFlag gone = std::make_shared<dorvex::JobControl>();
  call.caller->stop_when_gone(gone);
  core_.run_blocking([reader = reply.stream(), gone, finish]() -> std::function<void()> {
    try {
      auto file = std::make_shared<dorvex::UniqueFd>(stream_reply_file(*reader, gone));
      return [finish, file] { finish(std::move(*file)); };
    } catch (const std::system_error& error) {
      reader->close();
      g_warning("cannot answer a call: %s", error.what());
      return [finish] { finish({}); };
    }
  });
}

}  // namespace qv
