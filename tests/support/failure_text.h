// How the tests read a failure: the developer's detail of a fault of the program (coreFault), else the failure
// as the page receives it, as JSON text.
#pragma once

#include <string>

#include "common/failure.h"
#include "lib/reply.h"

namespace qv::testing {

inline std::string failure_text(const Failure& failure) {
  if (failure.kind() == FailureKind::core_fault) return failure.parameters()["detail"].get<std::string>();
  return json_text(failure.json());
}

}  // namespace qv::testing
