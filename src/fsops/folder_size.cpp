#include "fsops/folder_size.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "fsops/folder_walk.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

struct PendingFolder {
  std::string path;
  std::optional<FileIdentity> identity;  // as listed in its parent; none for the folder asked about
};

// Counts the folder's entries and queues its real folders; an unreadable folder adds nothing.
void add_listing(const PendingFolder& folder, std::vector<PendingFolder>& pending, FolderSize& totals) {
  auto opened = OpenFolder::open(folder.path, folder.identity);
  if (!std::holds_alternative<OpenFolder>(opened)) return;
  const FolderListing listing = std::get<OpenFolder>(opened).list(OpenFolder::Detail::kSizes);
  const std::string prefix = folder.path.ends_with('/') ? folder.path : folder.path + "/";
  for (const FolderEntry& entry : listing.entries) {
    if (entry.real_folder) {
      ++totals.dirs;
      pending.push_back({prefix + entry.name, entry.identity});
    } else {
      ++totals.files;
      totals.size += entry.size;
    }
  }
}

}  // namespace

FolderSize folder_size(const std::string& path, const CancelFlag& cancel, const FolderSizeProgress& progress) {
  struct stat item {};
  if (::lstat(path.c_str(), &item) != 0) throw FsError::system(errno);
  FolderSize totals;
  if (!S_ISDIR(item.st_mode)) {
    totals.size = static_cast<std::uint64_t>(item.st_size);
    totals.files = 1;
    return totals;
  }
  std::vector<PendingFolder> pending{{path, std::nullopt}};
  std::uint64_t listed = 0;
  while (!pending.empty()) {
    const PendingFolder folder = std::move(pending.back());
    pending.pop_back();
    if (cancelled(cancel)) break;
    add_listing(folder, pending, totals);
    if (progress && ++listed % kFolderSizeProgressEvery == 1) progress(totals);
  }
  return totals;
}

}  // namespace qv
