// How the tests read a failure: the sentence that the kind `other` carries, else the failure as the page
// receives it, as JSON text.
#pragma once

#include <string>

#include "common/failure.h"
#include "lib/reply.h"

namespace qv::testing {

inline std::string failure_text(const Failure& failure) {
  if (failure.kind() == FailureKind::other) return failure.parameters()["text"].get<std::string>();
  return json_text(failure.json());
}

}  // namespace qv::testing
