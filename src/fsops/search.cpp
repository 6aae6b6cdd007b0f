#include "fsops/search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/name_escape.h"
#include "fsops/folder_walk.h"
#include "fsops/fs_error.h"
#include "fsops/regular_file.h"
#include "fsops/unicode_text.h"

namespace qv {
namespace {

constexpr std::uint64_t kProgressEvery = 16;

// A folder still to be searched, opened from its parent's descriptor when its turn comes: paths grow past what
// the system takes in one call in deep trees, descriptors never do.
struct PendingFolder {
  std::shared_ptr<const OpenFolder> parent;  // null for the start folder
  FolderEntry entry;                         // as listed in the parent
  std::vector<std::string> components;
};

std::optional<std::string> read_whole(int fd) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return content;
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (got > 0) content.append(buffer, static_cast<std::size_t>(got));
  }
}

// Whether a regular file below the content limit holds the lower-cased needle; anything unreadable does not.
bool contains_needle(int folder_fd, const std::string& name, const std::string& needle) {
  std::optional<std::string> content;
  try {
    const OpenedFile file = open_regular_file_at(folder_fd, name);
    if (static_cast<std::uint64_t>(file.info.st_size) >= kSearchContentBytes) return false;
    content = read_whole(file.fd.get());
  } catch (const FsError&) {
    return false;  // a file that cannot be opened is simply no hit
  }
  return content && lower_case_utf8(*content).find(needle) != std::string::npos;
}

Json escaped(const std::vector<std::string>& components) {
  Json out = Json::array();
  for (const std::string& component : components) out.push_back(escape_name(component));
  return out;
}

Json hit(const std::vector<std::string>& components, bool is_dir) {
  Json entry = Json::object();
  entry["path"] = escaped(components);
  entry["isDir"] = is_dir;
  return entry;
}

}  // namespace

Json search_tree(const SearchRequest& request, const CancelFlag& cancel, const std::function<void(Json)>& progress) {
  const std::string needle = lower_case_utf8(request.needle);
  Json hits = Json::array();
  std::vector<PendingFolder> pending{{nullptr, {}, request.start_components}};
  std::uint64_t folders = 0;
  while (!pending.empty()) {
    const PendingFolder folder = std::move(pending.back());
    pending.pop_back();
    if (cancelled(cancel) || hits.size() >= kSearchHits) break;
    if (++folders % kProgressEvery == 1) {
      Json message = Json::object();
      message["dir"] = escaped(folder.components);
      message["hits"] = hits.size();
      progress(std::move(message));
    }
    auto opened = folder.parent ? folder.parent->open_child(folder.entry) : OpenFolder::open(request.start_folder);
    if (!std::holds_alternative<OpenFolder>(opened)) continue;
    const auto open_folder = std::make_shared<const OpenFolder>(std::move(std::get<OpenFolder>(opened)));
    FolderListing listing = open_folder->list(OpenFolder::Detail::kKinds);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : listing.entries) {
      const auto components = [&] {
        std::vector<std::string> below = folder.components;
        below.push_back(entry.name);
        return below;
      };
      const bool matches = request.patterns.matches(entry.name);
      const bool is_hit =
          matches && (needle.empty() || (!entry.real_folder && contains_needle(open_folder->fd(), entry.name, needle)));
      if (is_hit) {
        hits.push_back(hit(components(), entry.real_folder));
        if (hits.size() >= kSearchHits) return hits;
      }
      if (entry.real_folder) pending.push_back({open_folder, entry, components()});
    }
  }
  return hits;
}

}  // namespace qv
