// The core owns its file descriptors with the archiver's owner type: one definition for both.
#pragma once

#include "util/unique_fd.h"

namespace qv {

using dorvex::UniqueFd;

}  // namespace qv
