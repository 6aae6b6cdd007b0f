// The one error of the drive layer: a location that names no file or folder (a bad drive letter, a drive
// that is not there, an invalid name component, a path on no drive). It carries the failure the page receives.
#pragma once

#include "common/failure.h"

namespace qv {

class DriveError : public FailureError {
 public:
  using FailureError::FailureError;
};

}  // namespace qv
