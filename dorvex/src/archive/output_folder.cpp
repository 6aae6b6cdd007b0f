/*
 * Opens or makes the folders below an extraction's destination and picks free names for targets
 * that must not replace an existing item. open_output_folder descends from a duplicate of the base
 * descriptor, one component at a time with openat and O_NOFOLLOW. Its result carries exactly one
 * outcome: an open descriptor, a symbolic-link message or an errno. symlink_in_folder explains a
 * failed open, and unique_target_name probes candidate names with fstatat without following links.
 */
#include "archive/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace dorvex {
namespace {

bool exists_in(int folder_fd, const std::string& name) {
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW makes a dangling link count as taken too.
  return ::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

int open_folder_at(int parent_fd, const std::string& name) {
  return ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

std::optional<std::string> symlink_in_folder(int folder_fd, const std::filesystem::path& path, std::string_view name) {
  struct stat info {};
  const std::string item(name);
  if (::fstatat(folder_fd, item.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    return "'" + path.string() + "' is a symbolic link";
  }
  return std::nullopt;
}

OutputFolder open_output_folder(int base_fd, const std::filesystem::path& base,
                                const std::vector<std::string>& components, bool create) {
  OutputFolder result;
  // A duplicate, so each reset() below closes only descriptors this call opened and the caller's
  // base_fd stays open.
  UniqueFd current(::fcntl(base_fd, F_DUPFD_CLOEXEC, 0));
  std::filesystem::path path = base;
  // Starts at the component count and only goes down: making components 2 and 3 of 4 leaves
  // made_from at 2.
  result.made_from = components.size();
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    path /= component;
    int next = open_folder_at(current.get(), component);
    if (next < 0 && errno == ENOENT && create) {
      // Another process may make it meanwhile; opening it then is just as good.
      if (::mkdirat(current.get(), component.c_str(), 0777) == 0) {
        result.made_from = std::min(result.made_from, i);
      } else if (errno != EEXIST) {
        result.create_error = errno;
        return result;
      }
      next = open_folder_at(current.get(), component);
    }
    // When a link stands where a folder should be, the message replaces whatever errno the
    // O_NOFOLLOW open gave.
    if (next < 0) {
      const int error = errno;
      result.symlink_message = symlink_in_folder(current.get(), path, component);
      if (!result.symlink_message) result.create_error = error;
      return result;
    }
    current.reset(next);
  }
  result.fd = std::move(current);
  return result;
}

std::string unique_target_name(int folder_fd, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot is no extension: ".bashrc" becomes ".bashrc (1)", and "a.tar.gz" splits at its
  // last dot into "a.tar (1).gz".
  const bool has_extension = dot != std::string::npos && dot != 0 && name != "..";
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";
  for (int i = 1; i <= 9999; ++i) {
    std::string candidate = stem + " (" + std::to_string(i) + ")" + extension;
    if (!exists_in(folder_fd, candidate)) return candidate;
  }
  return name;
}

}  // namespace dorvex
