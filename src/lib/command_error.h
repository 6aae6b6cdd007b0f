// A command's own failure.
#pragma once

#include "common/failure.h"

namespace qv {

class CommandError : public FailureError {
 public:
  using FailureError::FailureError;
};

}  // namespace qv
