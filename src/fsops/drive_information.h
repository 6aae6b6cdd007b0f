// What the page learns about the machine at start: drives, home folder, user, platform, version.
#pragma once

#include "lib/app_state.h"
#include "lib/reply.h"
#include "platform/platform.h"

namespace qv {

inline constexpr const char* kVersion = "2.1.0";

// The FsInfo record; refills the drive table as a side effect. Never fails.
Json fs_info_blocking(AppState& state, Platform& platform);

}  // namespace qv
