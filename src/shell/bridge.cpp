/*
 * Checks each page call's invoke key, hands accepted calls to the command table's dispatcher, and
 * collects everything the commands send back in one shared queue. Each call gets an outbox tagged
 * with its call id, which may push into the queue from any thread. The first push after a drain
 * calls `wake`. The transport then calls take_outgoing on the main thread, which empties the queue
 * and so rearms the wake.
 */
#include "shell/bridge.h"

#include <sys/random.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "lib/dispatch.h"
#include "shell/secret_compare.h"

namespace qv {

struct Bridge::Queue {
  std::function<void()> wake;
  std::mutex mutex;
  std::vector<Outgoing> items;

  // Wakes the main thread only for the first item since its last drain: the rest of a run of replies rides
  // along in the same turn.
  void push(Outgoing item) {
    bool was_empty = false;
    {
      const std::lock_guard lock(mutex);
      was_empty = items.empty();
      items.push_back(std::move(item));
    }
    // `wake` runs outside the lock, so a wake that drains straight away does not block on the lock
    // held here.
    if (was_empty) wake();
  }
};

namespace {

class QueueOutbox final : public CallOutbox {
 public:
  QueueOutbox(std::shared_ptr<Bridge::Queue> queue, std::uint64_t call_id)
      : queue_(std::move(queue)), call_id_(call_id) {}
  // A reply leaves the channel fields empty, and a channel message below leaves `reply` empty; the
  // transport tells the two apart by this.
  void send_reply(Reply reply) override { queue_->push(Outgoing{call_id_, std::move(reply), 0, {}}); }
  void send_channel_message(std::uint32_t channel, Json message) override {
    queue_->push(Outgoing{call_id_, std::nullopt, channel, json_text(message)});
  }

 private:
  std::shared_ptr<Bridge::Queue> queue_;
  std::uint64_t call_id_;
};

// This is a prefix test, so "application/json; charset=utf-8" also counts as JSON.
bool is_json(std::string_view content_type) { return content_type.starts_with("application/json"); }

std::string arguments_text(CallBody body) {
  if (auto* text = std::get_if<std::string>(&body)) return std::move(*text);
  const Bytes& bytes = std::get<Bytes>(body);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Bytes are taken over; a transport that gave text has it copied once, as a block.
Bytes raw_payload(CallBody body) {
  if (auto* bytes = std::get_if<Bytes>(&body)) return std::move(*bytes);
  const std::string& text = std::get<std::string>(body);
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return Bytes(data, data + text.size());
}

}  // namespace

InvokeKey InvokeKey::generate() {
  // Keeps drawing until all 16 bytes are filled, because getrandom may return fewer bytes than
  // asked or be interrupted.
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    filled += static_cast<std::size_t>(n);
  }
  return InvokeKey(bytes);
}

std::string InvokeKey::text() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes_) {
    // Writes the high nibble first, so the byte 0xa5 becomes "a5". The digits are lower case, so a
    // key presented in upper case does not match.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

bool InvokeKey::matches(std::string_view presented) const { return same_secret(presented, text()); }

Bridge::Bridge(InvokeKey key, CoreContext core, std::function<void()> wake, std::span<const CommandRow> table)
    : key_(key), core_(std::move(core)), table_(table), queue_(std::make_shared<Queue>()) {
  queue_->wake = std::move(wake);
}

bool Bridge::receive(IncomingCall incoming) {
  if (!key_.matches(incoming.key)) return false;
  const Responder responder(std::make_shared<QueueOutbox>(queue_, incoming.call_id));
  CommandCall call{std::move(incoming.name), Json(), std::move(incoming.headers), responder, std::move(incoming.caller)};
  // A JSON call has its text parsed by the dispatcher. Any other content type passes the body
  // through as raw bytes in call.body.
  if (is_json(incoming.content_type)) {
    dispatch_json_from_table(table_, core_, std::move(call), arguments_text(std::move(incoming.body)));
  } else {
    call.body = raw_payload(std::move(incoming.body));
    dispatch_once_from_table(table_, core_, std::move(call));
  }
  return true;
}

std::vector<std::uint64_t> Bridge::receive_batch(std::vector<IncomingCall> calls) {
  std::vector<std::uint64_t> refused;
  std::vector<JsonCall> accepted;
  for (IncomingCall& incoming : calls) {
    if (!key_.matches(incoming.key)) {
      refused.push_back(incoming.call_id);
      continue;
    }
    if (!is_json(incoming.content_type)) {
      // A raw-payload call in a batch is dispatched at once on its own. It goes ahead of the
      // batch's JSON calls, which are dispatched together after the loop.
      receive(std::move(incoming));
      continue;
    }
    const Responder responder(std::make_shared<QueueOutbox>(queue_, incoming.call_id));
    accepted.push_back({CommandCall{std::move(incoming.name), Json(), std::move(incoming.headers), responder,
                                    std::move(incoming.caller)},
                        arguments_text(std::move(incoming.body))});
  }
  dispatch_json_batch_from_table(table_, core_, std::move(accepted));
  return refused;
}

std::vector<Outgoing> Bridge::take_outgoing() {
  const std::lock_guard lock(queue_->mutex);
  // Leaves the vector empty under the lock, so the next push sees it empty and wakes the main
  // thread again.
  return std::exchange(queue_->items, {});
}

}  // namespace qv
