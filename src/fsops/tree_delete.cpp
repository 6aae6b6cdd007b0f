/*
 * Deletes a file or folder tree through descriptors: delete_permanently opens the parent, inspects
 * the entry and either unlinks it or hands it to delete_tree. delete_tree keeps a stack of Levels,
 * each an open folder with its listing and a cursor, descending into real folders and unlinking
 * everything else. A finished level goes as an empty folder, removed through the descriptor of the
 * level above, or of the parent at the top.
 */
#include "fsops/tree_delete.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "fsops/folder_walk.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

// Unwraps an open or inspect result, throwing its errno through fail.
template <typename T>
T take(std::variant<T, int> result) {
  if (const int* error = std::get_if<int>(&result)) fail(*error);
  return std::move(std::get<T>(result));
}

void remove_entry(int folder_fd, const FolderEntry& entry) {
  // A mount point is asked to go as an empty folder: the system refuses while something is mounted there.
  if (::unlinkat(folder_fd, entry.name.c_str(), entry.any_folder ? AT_REMOVEDIR : 0) != 0) fail(errno);
}

// One folder of the tree being emptied, with the entries still to go.
struct Level {
  OpenFolder folder;
  std::string name;  // in the folder above
  std::vector<FolderEntry> entries;
  std::size_t next = 0;
};

Level enter(const OpenFolder& parent, const FolderEntry& entry) {
  OpenFolder folder = take(parent.open_child(entry));
  FolderListing listing = folder.list(OpenFolder::Detail::kKinds);
  if (listing.error != 0) fail(listing.error);
  return Level{std::move(folder), entry.name, std::move(listing.entries)};
}

void delete_tree(const OpenFolder& parent, const FolderEntry& top) {
  std::vector<Level> levels;
  levels.push_back(enter(parent, top));
  while (!levels.empty()) {
    // This reference is used only before the push_back; the loop then continues and fetches back()
    // anew, since growing the vector may move the levels.
    Level& level = levels.back();
    if (level.next < level.entries.size()) {
      const FolderEntry& entry = level.entries[level.next++];
      if (entry.real_folder) {
        levels.push_back(enter(level.folder, entry));
      } else {
        remove_entry(level.folder.fd(), entry);
      }
      continue;
    }
    // The name is moved out first because pop_back destroys the level that holds it.
    const std::string name = std::move(level.name);
    levels.pop_back();
    const int above = levels.empty() ? parent.fd() : levels.back().folder.fd();
    if (::unlinkat(above, name.c_str(), AT_REMOVEDIR) != 0) fail(errno);
  }
}

}  // namespace

void delete_permanently(const std::string& parent, const std::string& name) {
  const OpenFolder folder = take(OpenFolder::open(parent));
  const FolderEntry item = take(inspect_entry(folder.fd(), folder.identity(), name));
  if (item.real_folder) {
    delete_tree(folder, item);
  } else {
    remove_entry(folder.fd(), item);
  }
}

void remove_empty_folder(const std::string& parent, const std::string& name) {
  const OpenFolder folder = take(OpenFolder::open(parent));
  if (::unlinkat(folder.fd(), name.c_str(), AT_REMOVEDIR) != 0) fail(errno);
}

}  // namespace qv
