// How fast the window's web view takes in a large scheme response, against cat into /dev/null, side by side in
// one run. The body is the file's bytes in memory, handed out by WebKit's own GMemoryInputStream and by a plain
// counting stream that records how much WebKit asks for on each read; the page fetches it and takes
// arrayBuffer(). Nothing of the command path is involved, so this is the web view's own ceiling for replies and
// local files in the window.
// Usage (needs a display): xvfb-run -a window_scheme_bench [MiB] (default 128).
#include <webkit2/webkit2.h>

#include <cstring>
#include <fstream>

#include "bench_support.h"

namespace {

// The page reports back only through its title: "GOT <byte length> <milliseconds>" once
// arrayBuffer() resolves, or "ERR <error>" when the fetch or the read fails; on_title waits for
// one of these prefixes.
constexpr const char* kPage =
    "<html><body><script>"
    "const start=performance.now();"
    "fetch('bench-data://localhost/body',{method:'POST'}).then(r=>r.arrayBuffer())"
    ".then(b=>{document.title='GOT '+b.byteLength+' '+(performance.now()-start);})"
    ".catch(e=>{document.title='ERR '+e;});"
    "</script></body></html>";

// Reads asked for by the web view on the counting stream.
struct ReadCounts {
  std::size_t calls = 0;
  // Starts at the largest value so that the first read sets it; if no read ever happens, the
  // report prints this value and 0.
  gsize smallest = G_MAXSIZE;
  gsize largest = 0;
};

// The GInputStream parent must stay the first member, so that the GObject casts between the two
// pointers hold; `at` is the offset of the next byte to hand out.
struct CountingStream {
  GInputStream parent;
  GBytes* bytes;
  gsize at;
  ReadCounts* counts;
};

struct CountingStreamClass {
  GInputStreamClass parent_class;
};

// Defines counting_stream_get_type and counting_stream_parent_class, and expects the
// counting_stream_class_init and counting_stream_init below.
G_DEFINE_TYPE(CountingStream, counting_stream, G_TYPE_INPUT_STREAM)

gssize counting_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
  auto* self = reinterpret_cast<CountingStream*>(stream);
  ReadCounts& counts = *self->counts;
  ++counts.calls;
  counts.smallest = std::min(counts.smallest, count);
  counts.largest = std::max(counts.largest, count);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(self->bytes, &size));
  // Hands out at most what is left, for example size 10, at 8, count 4 gives 2; once `at` reaches
  // the size this gives 0, which tells the reader the stream has ended.
  const gsize n = std::min(count, size - self->at);
  std::memcpy(buffer, data + self->at, n);
  self->at += n;
  return static_cast<gssize>(n);
}

void counting_finalize(GObject* object) {
  // Drops the reference that on_data took on the body, then chains to the parent's finalize.
  g_bytes_unref(reinterpret_cast<CountingStream*>(object)->bytes);
  G_OBJECT_CLASS(counting_stream_parent_class)->finalize(object);
}

void counting_stream_class_init(CountingStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = counting_finalize;
  G_INPUT_STREAM_CLASS(type)->read_fn = counting_read;
}

void counting_stream_init(CountingStream* stream) {
  // Starts empty; on_data fills `bytes` and `counts` before the stream reaches WebKit.
  stream->bytes = nullptr;
  stream->at = 0;
  stream->counts = nullptr;
}

struct Run {
  GBytes* body = nullptr;
  bool counted = false;
  ReadCounts counts;
  std::string title;
};

void on_page(WebKitURISchemeRequest* request, gpointer) {
  // The page is a static literal, so no destroy function is given for its memory.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

// Both runs serve the same GBytes, chosen by run.counted; the response declares the body's full
// size as its length.
void on_data(WebKitURISchemeRequest* request, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  GInputStream* stream = nullptr;
  if (run.counted) {
    auto* counting = static_cast<CountingStream*>(g_object_new(counting_stream_get_type(), nullptr));
    // The stream keeps its own reference, released in counting_finalize, so main may drop the body
    // after both runs; `counts` points into the Run, which outlives page_seconds.
    counting->bytes = g_bytes_ref(run.body);
    counting->counts = &run.counts;
    stream = G_INPUT_STREAM(counting);
  } else {
    stream = g_memory_input_stream_new_from_bytes(run.body);
  }
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(run.body)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // This header, together with the CORS registration of bench-data in page_seconds, lets a page
  // served from bench-page read the bench-data reply.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  const char* title = webkit_web_view_get_title(view);
  // Ignores a null title and every title other than the final result, so the main loop runs until
  // the page has finished.
  if (title == nullptr || !(g_str_has_prefix(title, "GOT") || g_str_has_prefix(title, "ERR"))) return;
  static_cast<Run*>(data)->title = title;
  // Leaves gtk_main, and page_seconds then goes on to read the stored title.
  gtk_main_quit();
}

// Seconds the page took from fetch to a whole ArrayBuffer.
double page_seconds(Run& run) {
  // A fresh context for each call, so that both scheme handlers carry this call's Run.
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bench-page", on_page, &run, nullptr);
  webkit_web_context_register_uri_scheme(context, "bench-data", on_data, &run, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench-page");
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench-data");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench-data");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), &run);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench-page://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);
  g_object_unref(context);
  // Worked example for 128 MiB: "GOT 134217728 812.5" passes the check; the second space is found,
  // 134217728 matches the body size, and 812.5 ms becomes 0.8125 s.
  if (!run.title.starts_with("GOT ")) throw std::runtime_error("the page failed: " + run.title);
  const std::size_t space = run.title.find(' ', 4);
  if (std::stoull(run.title.substr(4, space - 4)) != g_bytes_get_size(run.body)) {
    throw std::runtime_error("the page got a short body: " + run.title);
  }
  return std::stod(run.title.substr(space + 1)) / 1000;
}

}  // namespace

// Writes the file and times cat on it first, then runs the page twice over one in-memory copy of
// the bytes: once with the memory stream and once with the counting stream.
int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 128;
  qv::bench::ScratchDir scratch;
  const auto file = scratch.path() / "body.bin";
  // mib << 20 gives the size in bytes, so the default of 128 gives 134217728 bytes.
  std::string content(mib << 20, '\0');
  // Each byte is bits 24 to 31 of its index times a fixed multiplier.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 2654435761u >> 24);
  std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  const double cat = qv::bench::best_of(3, [&] { qv::bench::run_peer({"cat", file.string()}); });

  // The GBytes takes a copy, and the string is emptied straight after, so that only one copy of
  // the body stays in memory while the page runs.
  GBytes* body = g_bytes_new_take(g_memdup2(content.data(), content.size()), content.size());
  content = std::string();
  Run memory{body, false, {}, {}};
  const double memory_seconds = page_seconds(memory);
  Run counted{body, true, {}, {}};
  const double counted_seconds = page_seconds(counted);
  // Both runs have returned by now; any stream still alive holds its own reference to the body.
  g_bytes_unref(body);

  std::printf("%zu MiB into the page over a custom scheme:\n", mib);
  std::printf("  GMemoryInputStream: %.3f s (%.1f MiB/s)\n", memory_seconds, static_cast<double>(mib) / memory_seconds);
  std::printf("  counting stream:    %.3f s (%.1f MiB/s), %zu reads asked for, %zu..%zu bytes each\n", counted_seconds,
              static_cast<double>(mib) / counted_seconds, counted.counts.calls, counted.counts.smallest,
              counted.counts.largest);
  // Only the memory-stream run is compared with cat.
  qv::bench::print_ratio("web view (memory stream)", memory_seconds, "cat", cat, 1.3);
  return 0;
}
