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

namespace {

// The folder at `path`, open; not open when it cannot be opened (errno tells why).
dorvex::UniqueFd checked_folder(DriveTable& table, Platform& platform, std::string_view drive, const std::string& path,
                                const std::string& listed) {
  dorvex::UniqueFd folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder || folder_identity(table.mount_identities(), platform, folder.get()) == listed) return folder;
  const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive.front()))));
  throw DriveError(drive_changed(letter));
}

}  // namespace

void check_listed_folder(DriveTable& table, Platform& platform, std::string_view drive, const std::string& path,
                         const std::string& listed) {
  checked_folder(table, platform, drive, path, listed);
}

dorvex::UniqueFd open_listed_folder(DriveTable& table, Platform& platform, std::string_view drive,
                                   const std::string& path, const std::string& listed) {
  dorvex::UniqueFd folder = checked_folder(table, platform, drive, path, listed);
  if (!folder) throw FsError::system(errno);
  return folder;
}

}  // namespace qv
