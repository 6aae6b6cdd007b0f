// The transport-free bridge between a page transport (window or loopback server) and the dispatcher.
// It checks the per-run invoke key, hands calls to the dispatcher (JSON arguments of task commands are parsed
// off the main thread) and queues replies and channel
// messages in the order they are sent; the transport drains the queue on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/command_call.h"
#include "lib/command_table.h"
#include "lib/core_context.h"

namespace qv {

// 16 random bytes drawn once per run; the page presents them as 32 hex digits.
class InvokeKey {
 public:
  static InvokeKey generate();
  explicit InvokeKey(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}
  std::string text() const;
  bool matches(std::string_view presented) const;  // constant time in the key's length

 private:
  std::array<std::uint8_t, 16> bytes_;
};

// JSON arguments as text; a raw payload as bytes, which the command takes over without a copy (a raw payload
// given as text is copied once).
using CallBody = std::variant<std::string, Bytes>;

struct IncomingCall {
  std::uint64_t call_id = 0;  // the transport's handle of the request waiting for this reply
  std::string name;
  std::string key;           // the invoke key the request carried
  std::string content_type;  // "application/json" for JSON arguments; anything else is a raw payload
  CallBody body;
  SharedHeaders headers;     // lower-case names
  std::shared_ptr<CallerWatch> caller;  // told when the page that made the call goes away; may be null
};

// One message for the page: a call's reply, or a message on one of its channels.
struct Outgoing {
  std::uint64_t call_id = 0;  // the reply's call
  std::optional<Reply> reply;
  std::uint32_t channel = 0;  // set when `reply` is empty
  std::string message;        // the channel message as JSON text
};

class Bridge {
 public:
  // `wake` is called from any thread when an item is queued and none was waiting; it must make the main thread
  // drain.
  // `table` is the core's command table unless a test gives its own.
  Bridge(InvokeKey key, CoreContext core, std::function<void()> wake,
         std::span<const CommandRow> table = command_table());

  const InvokeKey& key() const { return key_; }
  // Main thread. A call with the wrong key is dropped: returns false and nothing is queued for it.
  bool receive(IncomingCall call);
  // Main thread. Calls that came in one request; each is checked and answered as if it had come alone, but
  // their arguments are read together. Answers the ids of the calls dropped for a wrong key.
  std::vector<std::uint64_t> receive_batch(std::vector<IncomingCall> calls);
  // Main thread. Everything queued since the last drain, in the order it was sent.
  std::vector<Outgoing> take_outgoing();

  struct Queue;  // shared with the outboxes of calls still running

 private:
  InvokeKey key_;
  CoreContext core_;
  std::span<const CommandRow> table_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace qv
