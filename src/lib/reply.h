// The one reply a command gives: a JSON value, raw bytes (whole, or a stream of pieces still being read), or a
// failure.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "common/failure.h"
#include "common/json.h"
#include "lib/reply_stream.h"

namespace qv {


class Reply {
 public:
  static Reply value(Json json) { return Reply(std::move(json)); }
  static Reply bytes(Bytes data) { return Reply(std::move(data)); }
  static Reply error(Failure failure) { return Reply(std::move(failure)); }
  static Reply stream(std::shared_ptr<StreamReader> reader) { return Reply(std::move(reader)); }

  bool ok() const { return !std::holds_alternative<Failure>(content_); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(content_); }
  bool is_stream() const { return std::holds_alternative<std::shared_ptr<StreamReader>>(content_); }
  const Json& json() const { return std::get<Json>(content_); }
  const Bytes& data() const { return std::get<Bytes>(content_); }
  Bytes& data() { return std::get<Bytes>(content_); }
  const Failure& failure() const { return std::get<Failure>(content_); }
  const std::shared_ptr<StreamReader>& stream() const { return std::get<std::shared_ptr<StreamReader>>(content_); }

  // The reply body as the page receives it: JSON text (invalid UTF-8 replaced), the raw bytes, or the
  // failure's JSON. Not for a stream, which its transport sends piece by piece.
  std::string body_text() const;

  // A reply made of many small pieces (the listing of a large archive): once it is sent, the host gives the
  // memory they took back to the system, which the allocator would otherwise keep.
  Reply&& large() && {
    large_ = true;
    return std::move(*this);
  }
  bool is_large() const { return large_; }

 private:
  using Content = std::variant<Json, Bytes, Failure, std::shared_ptr<StreamReader>>;
  explicit Reply(Content content) : content_(std::move(content)) {}
  Content content_;
  bool large_ = false;
};

// JSON text with every invalid UTF-8 sequence shown as U+FFFD, no white space between tokens.
std::string json_text(const Json& json);

}  // namespace qv
