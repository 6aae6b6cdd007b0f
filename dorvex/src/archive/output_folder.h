// Folders below an extraction's destination, reached one component at a time from the destination's own
// descriptor with O_NOFOLLOW, so no symbolic link on the way can lead a write out of the destination, even one
// placed there while the extraction runs. The destination itself may be a link; it is the caller's choice.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"

namespace dorvex {

struct OutputFolder {
  UniqueFd fd;                                 // open when neither problem below arose
  std::optional<std::string> symlink_message;  // "'<path so far>' is a symbolic link"
  int create_error = 0;                        // errno of a folder that could not be made or entered
  std::size_t made_from = 0;                   // the components from this one on were made by this call
};

// Opens base/c1/.../ck, making the missing folders when create is set (mode 0777 before the umask); made_from is
// k when it made none.
OutputFolder open_output_folder(int base_fd, const std::filesystem::path& base,
                                const std::vector<std::string>& components, bool create);

// The message when name in folder is a symbolic link (dangling or not); nothing otherwise.
std::optional<std::string> symlink_in_folder(int folder_fd, const std::filesystem::path& path, std::string_view name);

// "report.txt" -> "report (1).txt" ... "report (9999).txt": the first name that is free in the folder (no file and
// no link of that name); the name itself when all are taken.
std::string unique_target_name(int folder_fd, const std::string& name);

}  // namespace dorvex
