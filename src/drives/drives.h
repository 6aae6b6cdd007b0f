// Drives and locations: listing the drives, and turning locations into paths and back.
// Failures throw DriveError with the text the user reads.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive_table.h"
#include "platform/platform.h"

namespace qv {

// Lists the present drives in letter order and refills the table with them. Never fails.
std::vector<DriveInfo> enumerate_drives(DriveTable& table, Platform& platform);

// The absolute path of a location. Refills the table once on a miss.
// Errors: "Bad drive", "The system cannot find the drive specified (X:).", "Invalid name: {}".
std::string resolve_drive_path(DriveTable& table, Platform& platform, std::string_view drive,
                               std::span<const std::string> components);

// The location of an absolute path; fills an empty table first. Error: "{} is not on a known drive."
DriveLocation locate_abs_path(DriveTable& table, Platform& platform, std::string_view path);

}  // namespace qv
