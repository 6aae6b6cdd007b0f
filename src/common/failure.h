// A failure as the page receives it: a kind and the parameters of that kind, never an English sentence. The
// kinds and their parameters are defined once, in failure_kinds.json, which the page reads too; the page turns
// a failure into the text the user reads in one place. The set is closed: a system error without a kind of its
// own is `systemError` with the error's symbolic name, and a parameter `reason` is a failure of its own. Only a
// fault of the program (a call the page built wrongly, a command it does not know, a task that failed
// abnormally) carries a developer's `detail` in English: `coreFault`.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "common/json.h"

namespace qv {

enum class FailureKind {
#define QV_FAILURE_KIND(name, wire) name,
#include <qv_contract/failure_kind_list.inc>
#undef QV_FAILURE_KIND
};

class Failure {
 public:
  explicit Failure(FailureKind kind, Json parameters = Json::object())
      : kind_(kind), parameters_(std::move(parameters)) {}
  // A fault of the program, described for its developers.
  static Failure fault(std::string detail);

  FailureKind kind() const { return kind_; }
  const Json& parameters() const { return parameters_; }
  // {"kind": <the kind's wire name>, <parameters>...}
  Json json() const;

 private:
  FailureKind kind_;
  Json parameters_;
};

// The kind's name on the wire, as in "notFound".
std::string_view wire_name(FailureKind kind);

// An exception that carries the failure the page receives. Each layer that knows what its failures mean to the
// page derives its own error from it.
class FailureError : public std::exception {
 public:
  explicit FailureError(Failure failure);
  // A fault of the program (coreFault), described for its developers.
  explicit FailureError(std::string detail) : FailureError(Failure::fault(std::move(detail))) {}
  const char* what() const noexcept override { return description_.c_str(); }
  const Failure& failure() const { return failure_; }

 private:
  Failure failure_;
  std::string description_;  // the failure's JSON, for logs and test messages
};

}  // namespace qv
