// What the page learns about the machine at start: drives, home folder, user, platform, version.
#pragma once

#include "common/json.h"
#include "drives/drive_table.h"
#include "platform/platform.h"

namespace qv {

inline constexpr const char* kVersion = "2.1.0";

// The FsInfo record; refills the drive table as a side effect. Never fails.
Json fs_info_blocking(DriveTable& drives, Platform& platform);

}  // namespace qv
