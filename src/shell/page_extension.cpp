// The window's web process extension: gives the page (and only the page, on its own origin) a way to the core
// for large bodies and replies. A call's body goes to the window in a memory file; the reply comes back in a
// sealed memory file, read at once into one array of the page (bulk_messages.h). The window checks the call as
// it checks one on the command scheme.
#include <gio/gunixfdlist.h>
#include <jsc/jsc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/unique_fd.h"
#include "shell/bulk_messages.h"

namespace {

// The extension and the page's origin, from the window; the way is offered to no other document.
struct Setting {
  WebKitWebExtension* extension;
  std::string origin;
};

struct PageRef {
  WebKitWebExtension* extension;
  guint64 page_id;
};

// done(reply, messages, error): the reply's bytes and the number of channel messages sent before it, or
// null and the reason the call got no reply.
void call_back(JSCValue* done, JSCValue* reply, guint messages, const char* error) {
  JSCContext* context = jsc_value_get_context(done);
  JSCValue* empty = jsc_value_new_null(context);
  JSCValue* result = jsc_value_function_call(done, JSC_TYPE_VALUE, reply ? reply : empty, G_TYPE_UINT, messages,
                                             G_TYPE_STRING, error, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  g_object_unref(empty);
  jsc_context_clear_exception(context);
}

// The reply's memory file read into one new Uint8Array of the page: the one copy of the bytes on their way in.
// (WebKit's web process refuses ArrayBuffers over memory of its own, such as a mapping of the file.)
JSCValue* reply_array(JSCContext* context, int fd, std::string& error) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0) {
    error = "the window sent an empty reply";
    return nullptr;
  }
  const auto size = static_cast<gsize>(info.st_size);
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  auto* data = static_cast<char*>(jsc_value_typed_array_get_data(array, nullptr));
  gsize got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, data + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("cannot read the reply: ") + (n < 0 ? std::strerror(errno) : "it ended early");
      g_object_unref(array);
      return nullptr;
    }
    got += static_cast<gsize>(n);
  }
  return array;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer raw) {
  JSCValue* done = static_cast<JSCValue*>(raw);
  GError* failure = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &failure);
  std::string error;
  JSCValue* buffer = nullptr;
  guint messages = 0;
  if (reply == nullptr) {
    error = failure ? failure->message : "the window sent no reply";
  } else {
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(qv::kBulkReplyParameters)) ||
        fds == nullptr || g_unix_fd_list_get_length(fds) != 1) {
      error = "the window sent a malformed reply";
    } else {
      g_variant_get(parameters, qv::kBulkReplyParameters, &messages);
      const dorvex::UniqueFd fd(g_unix_fd_list_get(fds, 0, nullptr));
      if (fd.get() < 0) error = "the window's reply file did not arrive";
      else buffer = reply_array(jsc_value_get_context(done), fd.get(), error);
    }
    g_object_unref(reply);
  }
  if (failure) g_error_free(failure);
  call_back(done, buffer, messages, buffer ? nullptr : error.c_str());
  if (buffer) g_object_unref(buffer);
  g_object_unref(done);
}

// The body of a call in a memory file of its own; -1 with `error` set when it cannot be made.
int body_file(JSCValue* body, std::string& error) {
  const void* data = nullptr;
  gsize size = 0;
  char* text = nullptr;
  if (jsc_value_is_string(body)) {
    text = jsc_value_to_string(body);
    data = text;
    size = std::strlen(text);
  } else if (jsc_value_is_typed_array(body)) {
    data = jsc_value_typed_array_get_data(body, nullptr);
    size = jsc_value_typed_array_get_size(body);
  } else {
    error = "a body must be text or a typed array";
    return -1;
  }
  int fd = memfd_create("quorvastile-call", MFD_CLOEXEC);
  const auto* at = static_cast<const char*>(data);
  gsize left = size;
  while (fd >= 0 && left > 0) {
    const ssize_t wrote = write(fd, at, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      close(fd);
      fd = -1;
      break;
    }
    at += wrote;
    left -= static_cast<gsize>(wrote);
  }
  if (fd < 0) error = std::string("cannot hand the body over: ") + std::strerror(errno);
  g_free(text);
  return fd;
}

// call(name, headersJson, body, done): body is null, a text or a typed array.
void bulk_call(const char* name, const char* headers, JSCValue* body, JSCValue* done, gpointer raw) {
  const auto& ref = *static_cast<PageRef*>(raw);
  WebKitWebPage* page = webkit_web_extension_get_page(ref.extension, ref.page_id);
  if (page == nullptr || name == nullptr || headers == nullptr || !jsc_value_is_function(done)) return;
  GUnixFDList* fds = g_unix_fd_list_new();
  if (!jsc_value_is_null(body) && !jsc_value_is_undefined(body)) {
    std::string error;
    const dorvex::UniqueFd fd(body_file(body, error));
    if (fd.get() < 0 || g_unix_fd_list_append(fds, fd.get(), nullptr) < 0) {
      g_object_unref(fds);
      call_back(done, nullptr, 0, error.empty() ? "cannot hand the body over" : error.c_str());
      return;
    }
  }
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(qv::kBulkCallMessage, g_variant_new(qv::kBulkCallParameters, name, headers), fds);
  g_object_unref(fds);
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, g_object_ref(done));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer raw) {
  const auto& setting = *static_cast<Setting*>(raw);
  const char* uri = webkit_frame_get_uri(frame);
  if (!webkit_frame_is_main_frame(frame) || uri == nullptr || !g_str_has_prefix(uri, (setting.origin + "/").c_str())) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* ref = new PageRef{setting.extension, webkit_web_page_get_id(page)};
  JSCValue* call = jsc_value_new_function(context, "call", G_CALLBACK(bulk_call), ref,
                                          [](gpointer owned) { delete static_cast<PageRef*>(owned); }, G_TYPE_NONE, 4,
                                          G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* bulk = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_set_property(bulk, "call", call);
  jsc_context_set_value(context, qv::kBulkGlobal, bulk);
  g_object_unref(bulk);
  g_object_unref(call);
  g_object_unref(context);
}

}  // namespace

// Loaded by each web process of the window; `data` is the page's origin.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                             const GVariant* data) {
  auto* origin = const_cast<GVariant*>(data);
  if (origin == nullptr || !g_variant_is_of_type(origin, G_VARIANT_TYPE_STRING)) return;
  auto* setting = new Setting{extension, g_variant_get_string(origin, nullptr)};
  g_signal_connect_data(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                        setting, [](gpointer owned, GClosure*) { delete static_cast<Setting*>(owned); },
                        GConnectFlags{});
}
