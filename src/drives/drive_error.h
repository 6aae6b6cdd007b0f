// The one error of the drive layer: a location that names no file or folder (a bad drive letter, a drive
// that is not there, an invalid name component, a path on no drive). It carries the text the user reads.
#pragma once

#include "common/text_error.h"

namespace qv {

class DriveError : public TextError {
 public:
  using TextError::TextError;
};

}  // namespace qv
