/*
 * Builds a Failure's JSON form and its wire kind names from the shared list of kinds, which also
 * makes FailureError's description. coreFault failures carry the developer's text under "detail".
 */
#include "common/failure.h"

#include <array>

namespace qv {
namespace {

// Built from the same list as FailureKind, in the same order, so a kind's numeric value is its
// index here.
constexpr std::array kWireNames = {
#define QV_FAILURE_KIND(name, wire) std::string_view(wire),
#include <qv_contract/failure_kind_list.inc>
#undef QV_FAILURE_KIND
};

// Invalid UTF-8 in a parameter is replaced rather than thrown on, so building an error's
// description cannot fail on it.
std::string json_text_of(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

Failure Failure::fault(std::string detail) {
  Json parameters = Json::object();
  parameters["detail"] = std::move(detail);
  return Failure(FailureKind::core_fault, std::move(parameters));
}

Json Failure::json() const {
  Json json = Json::object();
  json["kind"] = wire_name(kind_);
  // The kind comes first and the parameters follow in their own order; a parameter named "kind"
  // would take its place.
  for (const auto& [key, value] : parameters_.items()) json[key] = value;
  return json;
}

// at() throws for a value outside the list.
std::string_view wire_name(FailureKind kind) { return kWireNames.at(static_cast<std::size_t>(kind)); }

FailureError::FailureError(Failure failure) : failure_(std::move(failure)), description_(json_text_of(failure_.json())) {}

}  // namespace qv
