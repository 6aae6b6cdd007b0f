/*
 * Compares the identity of a folder, opened by path or already held as a descriptor, with the
 * identity the page listed, and turns a mismatch into a driveChanged error naming the drive's
 * letter in upper case; `listed` arrives already unescaped (Location::of does so), while
 * listed_identity escapes what goes to the page.
 */
#include "lib/listed_folder.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>

#include "base/unique_fd.h"
#include "common/name_escape.h"
#include "drives/drive_error.h"
#include "drives/drives.h"
#include "drives/mount_identities.h"
#include "fsops/fs_error.h"

namespace qv {

std::string listed_identity(DriveTable& table, Platform& platform, int folder_fd) {
  return escape_name(folder_identity(table.mount_identities(), platform, folder_fd));
}

void check_listed_folder_at(DriveTable& table, Platform& platform, std::string_view drive, int folder_fd,
                            const std::string& listed) {
  if (folder_identity(table.mount_identities(), platform, folder_fd) == listed) return;
  // Only the first character of `drive` is used, cast through unsigned char so toupper gets a
  // valid value for bytes above 127; `drive` must not be empty, since front() is read unchecked.
  const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive.front()))));
  throw DriveError(drive_changed(letter));
}

void check_listed_folder(DriveTable& table, Platform& platform, std::string_view drive, const std::string& path,
                         const std::string& listed) {
  // O_PATH opens the folder only to look at its identity, without reading it.
  const dorvex::UniqueFd folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder) check_listed_folder_at(table, platform, drive, folder.get(), listed);
}

dorvex::UniqueFd open_listed_folder(DriveTable& table, Platform& platform, std::string_view drive,
                                   const std::string& path, const std::string& listed) {
  dorvex::UniqueFd folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // Unlike check_listed_folder, a failed open is thrown here, because the descriptor is handed on
  // for the command to act in.
  if (!folder) throw FsError::system(errno);
  check_listed_folder_at(table, platform, drive, folder.get(), listed);
  return folder;
}

}  // namespace qv
