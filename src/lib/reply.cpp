/*
 * Turns a reply's content into the text the page receives.
 */
#include "lib/reply.h"

#include <stdexcept>

namespace qv {

std::string json_text(const Json& json) {
  // Indent -1 gives compact text, ensure_ascii false keeps UTF-8 as is, and replace substitutes
  // invalid sequences instead of throwing.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Reply::body_text() const {
  if (const auto* json = std::get_if<Json>(&content_)) return json_text(*json);
  if (const auto* data = std::get_if<Bytes>(&content_)) return std::string(data->begin(), data->end());
  if (is_stream()) throw std::logic_error("a streamed reply has no body text");
  // Only the Failure alternative remains here.
  return json_text(failure().json());
}

}  // namespace qv
