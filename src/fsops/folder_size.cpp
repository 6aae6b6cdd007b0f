#include "fsops/folder_size.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "fsops/folder_walk.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

// A folder still to be listed, opened from its parent's descriptor when its turn comes: paths grow past what
// the system takes in one call in deep trees, descriptors never do.
struct PendingFolder {
  std::shared_ptr<const OpenFolder> parent;
  FolderEntry entry;  // as listed in the parent
};

// Counts the folder's entries and queues its real folders.
void add_listing(std::shared_ptr<const OpenFolder> folder, std::vector<PendingFolder>& pending, FolderSize& totals) {
  const FolderListing listing = folder->list(OpenFolder::Detail::kSizes);
  for (const FolderEntry& entry : listing.entries) {
    if (entry.real_folder) {
      ++totals.dirs;
      pending.push_back({folder, entry});
    } else {
      ++totals.files;
      totals.size += entry.size;
    }
  }
}

// The opened folder, or null when it cannot be read: it adds nothing.
std::shared_ptr<const OpenFolder> opened(std::variant<OpenFolder, int> result) {
  if (!std::holds_alternative<OpenFolder>(result)) return nullptr;
  return std::make_shared<const OpenFolder>(std::move(std::get<OpenFolder>(result)));
}

}  // namespace

FolderSize folder_size(const std::string& path, const CancelFlag& cancel, const FolderSizeProgress& progress,
                       const std::function<void()>& listed_one) {
  struct stat item {};
  if (::lstat(path.c_str(), &item) != 0) throw FsError::system(errno);
  FolderSize totals;
  if (!S_ISDIR(item.st_mode)) {
    totals.size = static_cast<std::uint64_t>(item.st_size);
    totals.files = 1;
    return totals;
  }
  std::vector<PendingFolder> pending;
  std::uint64_t listed = 0;
  const auto list = [&](std::shared_ptr<const OpenFolder> folder) {
    if (folder) add_listing(std::move(folder), pending, totals);
    if (listed_one) listed_one();
    if (progress && ++listed % kFolderSizeProgressEvery == 1) progress(totals);
  };
  if (cancelled(cancel)) return totals;
  list(opened(OpenFolder::open(path)));
  while (!pending.empty()) {
    const PendingFolder folder = std::move(pending.back());
    pending.pop_back();
    if (cancelled(cancel)) break;
    list(opened(folder.parent->open_child(folder.entry)));
  }
  return totals;
}

}  // namespace qv
