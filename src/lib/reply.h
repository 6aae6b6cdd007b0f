// The one reply a command gives: a JSON value, raw bytes (whole, or a stream of pieces still being read), or an
// error text for the user.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "common/json.h"
#include "lib/reply_stream.h"

namespace qv {

struct ReplyError {
  std::string message;
};

class Reply {
 public:
  static Reply value(Json json) { return Reply(std::move(json)); }
  static Reply bytes(Bytes data) { return Reply(std::move(data)); }
  static Reply error(std::string message) { return Reply(ReplyError{std::move(message)}); }
  static Reply stream(std::shared_ptr<StreamReader> reader) { return Reply(std::move(reader)); }

  bool ok() const { return !std::holds_alternative<ReplyError>(content_); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(content_); }
  bool is_stream() const { return std::holds_alternative<std::shared_ptr<StreamReader>>(content_); }
  const Json& json() const { return std::get<Json>(content_); }
  const Bytes& data() const { return std::get<Bytes>(content_); }
  Bytes& data() { return std::get<Bytes>(content_); }
  const std::string& error_message() const { return std::get<ReplyError>(content_).message; }
  const std::shared_ptr<StreamReader>& stream() const { return std::get<std::shared_ptr<StreamReader>>(content_); }

  // The reply body as the page receives it: JSON text (invalid UTF-8 replaced), the raw bytes, or the
  // error message as one JSON string. Not for a stream, which its transport sends piece by piece.
  std::string body_text() const;

 private:
  using Content = std::variant<Json, Bytes, ReplyError, std::shared_ptr<StreamReader>>;
  explicit Reply(Content content) : content_(std::move(content)) {}
  Content content_;
};

// JSON text with every invalid UTF-8 sequence shown as U+FFFD, no white space between tokens.
std::string json_text(const Json& json);

}  // namespace qv
