/*
 * Implements the harness: a bridge over the real or a given command table, whose wake callback
 * stands in for the main thread's event loop. Calls are stamped with increasing ids and the
 * bridge's own key. drain moves replies and channel messages from the bridge's outgoing queue into
 * received. A wait drains, searches, then sleeps until the next wake or the deadline; a streamed
 * reply is then read into one byte reply.
 */
#include "support/bridge_harness.h"

#include <stdexcept>

#include "lib/dispatch.h"

namespace qv::testing {

BridgeHarness::BridgeHarness(std::size_t blocking_threads, std::span<const CommandRow> table, Platform* system)
    : runtime_(std::make_unique<TaskRuntime>(blocking_threads)) {
  // A given system replaces the fake platform for the whole bridge.
  CoreContext core{state, system != nullptr ? *system : platform, *runtime_, files};
  // pending_ is set under the mutex, so a wake that lands between a waiter's drain and its sleep
  // is not lost.
  auto wake = [this] {
    ++wakes_;
    const std::lock_guard lock(mutex_);
    pending_ = true;
    woken_.notify_all();
  };
  // An empty table means the program's own command table.
  bridge_ = std::make_unique<Bridge>(InvokeKey::generate(), core, wake, table.empty() ? command_table() : table);
}

std::uint64_t BridgeHarness::send(const std::string& name, const std::string& body, const std::string& content_type,
                                  Headers headers, std::shared_ptr<CallerWatch> caller) {
  IncomingCall call;
  // next_id_ starts at 0 and is incremented before use, so ids start at 1; the same id is returned
  // for waiting.
  call.call_id = ++next_id_;
  call.name = name;
  call.key = bridge_->key().text();
  call.content_type = content_type;
  call.body = body;
  call.headers = std::make_shared<const Headers>(std::move(headers));
  call.caller = std::move(caller);
  // The call always carries the bridge's own key, so a refusal can only be a failure and throws.
  if (!bridge_->receive(std::move(call))) throw std::logic_error("the harness's own key was refused");
  return next_id_;
}

std::vector<std::uint64_t> BridgeHarness::send_batch(const std::vector<std::pair<std::string, std::string>>& calls) {
  std::vector<IncomingCall> incoming;
  std::vector<std::uint64_t> ids;
  for (const auto& [name, arguments] : calls) {
    ids.push_back(++next_id_);
    // Batched calls carry no headers and no caller watch.
    incoming.push_back({next_id_, name, bridge_->key().text(), "application/json", arguments, {}, nullptr});
  }
  if (!bridge_->receive_batch(std::move(incoming)).empty()) throw std::logic_error("the harness's own key was refused");
  return ids;
}

std::vector<Json> BridgeHarness::channel_messages(std::uint32_t channel) const {
  std::vector<Json> messages;
  for (const Outgoing& item : received) {
    // Items without a reply are channel messages; each one's text is parsed as JSON.
    if (!item.reply && item.channel == channel) messages.push_back(Json::parse(item.message));
  }
  return messages;
}

void BridgeHarness::drain() {
  auto items = bridge_->take_outgoing();
  if (!items.empty()) ++fruitful_drains_;
  for (auto& item : items) received.push_back(std::move(item));
}

// A non-stream reply comes back unchanged. A stream is read in 100 ms waits until the overall
// deadline, with pieces appended in order. A finished stream yields the bytes, a failed one yields
// its error, and a closed one or one past the deadline throws.
Reply collect_stream(const Reply& reply, std::chrono::milliseconds timeout) {
  if (!reply.is_stream()) return reply;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Bytes data;
  while (std::chrono::steady_clock::now() < deadline) {
    auto item = reply.stream()->wait(std::chrono::milliseconds(100));
    using Kind = StreamReader::Item::Kind;
    if (item.kind == Kind::piece) data.insert(data.end(), item.piece->bytes().begin(), item.piece->bytes().end());
    if (item.kind == Kind::finished) return Reply::bytes(std::move(data));
    if (item.kind == Kind::failed) return Reply::error(*item.error);
    if (item.kind == Kind::closed) throw std::logic_error("the streamed reply was closed");
  }
  throw std::runtime_error("the streamed reply did not end in time");
}

Reply BridgeHarness::wait_reply(std::uint64_t call_id, std::chrono::milliseconds timeout) {
  const auto reply = wait_streamed_reply(call_id, timeout);
  return collect_stream(reply, timeout);
}

Reply BridgeHarness::wait_streamed_reply(std::uint64_t call_id, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    drain();
    for (const Outgoing& item : received) {
      if (item.call_id == call_id && item.reply) return *item.reply;
    }
    std::unique_lock lock(mutex_);
    // Clearing pending_ makes the next round sleep until a new wake; a deadline with no wake
    // throws.
    if (!woken_.wait_until(lock, deadline, [&] { return pending_; })) throw std::runtime_error("no reply in time");
    pending_ = false;
  }
}

}  // namespace qv::testing
