// Whether the folder a panel listed still stands at its path: a command on what the panel shows acts only then.
#pragma once

#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "drives/drive_table.h"
#include "platform/platform.h"

namespace qv {

// The identity fs_list answers for the folder it listed (drives/mount_identities.h), escaped for the page.
std::string listed_identity(DriveTable& table, Platform& platform, int folder_fd);

// Throws DriveError driveChanged (the letter of `drive`) when the folder at `path` is not the one whose identity
// the page listed: another disk was mounted on its way since, or another folder took its place. A folder that
// cannot be opened is left to the command, which meets the same error.
void check_listed_folder(DriveTable& table, Platform& platform, std::string_view drive, const std::string& path,
                         const std::string& listed);
// The same for the folder open as `folder_fd`.
void check_listed_folder_at(DriveTable& table, Platform& platform, std::string_view drive, int folder_fd,
                            const std::string& listed);

// The same check of the folder at `path`, which stays open for the command to act in: a disk mounted on its way
// after the check takes nothing of it. Throws FsError when the folder cannot be opened.
dorvex::UniqueFd open_listed_folder(DriveTable& table, Platform& platform, std::string_view drive,
                                   const std::string& path, const std::string& listed);

}  // namespace qv
