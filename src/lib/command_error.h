// A command's own failure, carrying the text the user reads.
#pragma once

#include "common/text_error.h"

namespace qv {

class CommandError : public TextError {
 public:
  using TextError::TextError;
};

}  // namespace qv
