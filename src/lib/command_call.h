// One call of a named command as the transport hands it over, and where its answers go.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "lib/caller_watch.h"
#include "lib/reply.h"

namespace qv {

// Where a call's reply and its channel messages go. The bridge implements it with one ordered queue, so
// channel messages sent before the reply reach the page before it. Thread-safe.
class CallOutbox {
 public:
  virtual ~CallOutbox() = default;
  virtual void send_reply(Reply reply) = 0;
  virtual void send_channel_message(std::uint32_t channel, Json message) = 0;
};

// Sends one call's reply exactly once, from any thread; later replies are dropped.
class Responder {
 public:
  explicit Responder(std::shared_ptr<CallOutbox> outbox) : state_(std::make_shared<State>(std::move(outbox))) {}
  void reply(Reply reply) const;
  const std::shared_ptr<CallOutbox>& outbox() const { return state_->outbox; }

 private:
  struct State {
    explicit State(std::shared_ptr<CallOutbox> o) : outbox(std::move(o)) {}
    std::shared_ptr<CallOutbox> outbox;
    std::once_flag once;
  };
  std::shared_ptr<State> state_;
};

// Delivers messages of one page channel in the order they are sent. Thread-safe.
class ChannelSender {
 public:
  ChannelSender(std::shared_ptr<CallOutbox> outbox, std::uint32_t id) : outbox_(std::move(outbox)), id_(id) {}
  void send(Json message) const { outbox_->send_channel_message(id_, std::move(message)); }
  std::uint32_t id() const { return id_; }

 private:
  std::shared_ptr<CallOutbox> outbox_;
  std::uint32_t id_;
};

using Headers = std::map<std::string, std::string>;  // lower-case header names
// A request's headers, shared by all the calls that one request brings; null for none.
using SharedHeaders = std::shared_ptr<const Headers>;

struct CommandCall {
  std::string name;
  std::variant<Json, Bytes> body;  // the JSON arguments, or a raw payload
  SharedHeaders headers;
  Responder responder;
  std::shared_ptr<CallerWatch> caller;  // null where the transport watches no caller
};

// How a channel appears among the JSON arguments: {"__channel__": <id>}.
inline constexpr const char* kChannelKey = "__channel__";

}  // namespace qv
