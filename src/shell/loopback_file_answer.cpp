/*
 * Answers one local-file request through libsoup without blocking the main loop. The message is
 * paused, and the file is opened on the blocking pool. Status and headers are then set on the main
 * thread, and the body goes out in pieces of at most 1 MiB, one read at a time. Each piece's
 * wrote-chunk signal starts the next read. One FileAnswer is shared by every closure and signal
 * handler; it tracks the offsets and whether libsoup is done with the message, so pool results
 * that arrive later are dropped.
 */
#include "shell/loopback_file_answer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

namespace qv {
namespace {

constexpr std::uint64_t kPiece = 1u << 20;

// One request's state, shared by the message's signals and the pool's work. The message belongs to libsoup,
// which keeps it until it is finished; after that it is never touched.
struct FileAnswer {
  FileAnswer(CoreHost& host, SoupServerMessage* answered) : core(host), message(answered) {}

  CoreHost& core;
  SoupServerMessage* message;
  // Set by the finished signal or the message's weak reference; once set, the message pointer is
  // not used again.
  bool finished = false;
  // True while a piece is being read on the pool, so a wrote-chunk that arrives meanwhile starts
  // no second read.
  bool reading = false;
  std::shared_ptr<dorvex::UniqueFd> fd;
  // The bytes still to send are [next, end), taken from the range answer.
  std::uint64_t next = 0;
  std::uint64_t end = 0;
};

using SharedAnswer = std::shared_ptr<FileAnswer>;

// Each handler holds its own reference to the answer, freed by the closure's destroy notify, so
// the answer lives as long as any handler that can run.
void connect_shared(const SharedAnswer& answer, const char* signal, GCallback callback) {
  g_signal_connect_data(answer->message, signal, callback, new SharedAnswer(answer),
                        [](gpointer raw, GClosure*) { delete static_cast<SharedAnswer*>(raw); },
                        static_cast<GConnectFlags>(0));
}

void answer_text(SoupServerMessage* message, unsigned status, const std::string& text) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

void read_next(const SharedAnswer& answer);

// Main thread: a piece arrived from the pool.
void take_piece(const SharedAnswer& answer, const Bytes& piece) {
  // The message may have finished while the pool was reading; the piece is then dropped and the
  // message is left alone.
  answer->reading = false;
  if (answer->finished) return;
  SoupMessageBody* body = soup_server_message_get_response_body(answer->message);
  soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
  answer->next += piece.size();
  // A file that got shorter ends the answer early rather than leave it hanging.
  if (piece.empty() || answer->next >= answer->end) {
    answer->next = answer->end;
    soup_message_body_complete(body);
  }
  // libsoup writes the appended piece, and its wrote-chunk asks for the next one.
  soup_server_message_unpause(answer->message);
}

void read_next(const SharedAnswer& answer) {
  // This guard keeps at most one piece in flight and stops reads after the end or after the
  // message finished.
  if (answer->reading || answer->finished || answer->next >= answer->end) return;
  answer->reading = true;
  LocalFileSource& files = answer->core.local_files();
  const std::uint64_t first = answer->next;
  const std::uint64_t length = std::min(kPiece, answer->end - first);
  answer->core.run_blocking([answer, &files, first, length]() -> std::function<void()> {
    auto piece = std::make_shared<Bytes>(files.read_part(answer->fd->get(), first, length));
    return [answer, piece] { take_piece(answer, *piece); };
  });
}

// Main thread: the file was looked at and opened (or refused) on the pool.
void start_answer(const SharedAnswer& answer, const std::variant<LocalFile, LocalFileRefusal>& opened,
                  const std::optional<std::string>& range_header) {
  if (answer->finished) return;
  SoupServerMessage* message = answer->message;
  if (const auto* refusal = std::get_if<LocalFileRefusal>(&opened)) {
    answer_text(message, static_cast<unsigned>(refusal->status), refusal->text);
    soup_server_message_unpause(message);
    return;
  }
  const auto& file = std::get<LocalFile>(opened);
  // The default 8 MiB cap applies, so a large range answers 206 with one part and the client asks
  // for the rest.
  const RangeAnswer range = answer_range(range_header, file.size);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : local_file_headers(file.content_type, range, file.size)) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  soup_server_message_set_status(message, static_cast<unsigned>(range.status), nullptr);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(range.length));
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  // A HEAD request or an empty span (416, or an empty file) ends here with headers only.
  if (std::string_view(soup_server_message_get_method(message)) == "HEAD" || range.length == 0) {
    soup_message_body_complete(body);
    soup_server_message_unpause(message);
    return;
  }
  // Not accumulated: libsoup may drop each chunk once it is written, so only the piece in flight
  // is held.
  soup_message_body_set_accumulate(body, FALSE);
  answer->next = range.first;
  answer->end = range.first + range.length;
  connect_shared(answer, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage*, gpointer raw) {
                   read_next(*static_cast<SharedAnswer*>(raw));
                 }));
  read_next(answer);
}

}  // namespace

void answer_local_file(CoreHost& core, SoupServerMessage* message, std::string path) {
  auto answer = std::make_shared<FileAnswer>(core, message);
  connect_shared(answer, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer raw) {
                   (*static_cast<SharedAnswer*>(raw))->finished = true;
                 }));
  // Also when the message goes without being finished (its connection was dropped).
  g_object_weak_ref(G_OBJECT(message), [](gpointer raw, GObject*) {
    const std::unique_ptr<SharedAnswer> answer(static_cast<SharedAnswer*>(raw));
    (*answer)->finished = true;
  }, new SharedAnswer(answer));
  const char* range = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
  std::optional<std::string> range_header = range ? std::optional<std::string>(range) : std::nullopt;
  // Paused before the pool work is queued, so libsoup sends nothing until start_answer has set the
  // status.
  soup_server_message_pause(message);
  LocalFileSource& files = core.local_files();
  core.run_blocking([answer, &files, path = std::move(path), range_header]() -> std::function<void()> {
    auto opened = std::make_shared<std::variant<LocalFile, LocalFileRefusal>>(files.open(path));
    if (auto* file = std::get_if<LocalFile>(opened.get())) {
      // The descriptor moves into the answer on the pool thread, which leaves the LocalFile in
      // opened empty; start_answer uses only its size and content type.
      answer->fd = std::make_shared<dorvex::UniqueFd>(std::move(file->fd));
    }
    return [answer, opened, range_header] { start_answer(answer, *opened, range_header); };
  });
}

}  // namespace qv
