// Drives and locations: listing the drives, and turning locations into paths and back.
// Failures throw DriveError with the failure the user reads.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive_table.h"
#include "platform/platform.h"

namespace qv {

// Lists the present drives in letter order and refills the table with them. Never fails. Network mounts are
// never touched; a local mount that does not answer within the probes' patience is left out. May wait that
// long: never call it on the main thread.
std::vector<DriveInfo> enumerate_drives(DriveTable& table, Platform& platform);

// What resolution does with a letter the table does not hold: list the drives again (blocking jobs), or fail
// at once (the main thread, which must never wait for a mount).
enum class OnMiss { refill, fail };

// The absolute path of a location. A drive whose mount went away is dropped from the table first, without
// touching any mount. `identity`, when given, is what the page listed on the letter (DriveInfo::identity): a
// letter that now stands for another drive is refused with "driveChanged".
// Components are checked as check_components does, after the drive.
// Errors: noDrive (also for an id that is no letter), driveChanged, invalidName, dotName.
std::string resolve_drive_path(DriveTable& table, Platform& platform, std::string_view drive,
                               std::span<const std::string> components,
                               const std::optional<std::string>& identity = std::nullopt,
                               OnMiss on_miss = OnMiss::refill);

// The refusal of a command whose drive letter `id` (upper case) stands for another drive, or whose folder another
// folder replaced, than the page listed.
Failure drive_changed(const std::string& id);

// A component may hold anything but "/" and NUL, and may not be empty, "." or "..". Throws DriveError:
// "Invalid name: {}" or "dotName" for the first that fails.
void check_components(std::span<const std::string> components);

// The location of an absolute path on the drives of the table; never lists the drives, so it may run on the
// main thread. Error: "{} is not on a known drive."
DriveLocation locate_abs_path(DriveTable& table, Platform& platform, std::string_view path);

}  // namespace qv
