#include "fsops/search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "common/name_escape.h"
#include "fsops/folder_walk.h"
#include "fsops/fs_error.h"
#include "fsops/regular_file.h"
#include "fsops/unicode_text.h"

namespace qv {
namespace {

constexpr std::uint64_t kProgressEvery = 16;

struct PendingFolder {
  std::string path;
  std::vector<std::string> components;
  std::optional<FileIdentity> identity;  // as listed in its parent; none for the start folder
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
bool contains_needle(int folder_fd, const std::string& path, const std::string& name, const std::string& needle) {
  struct stat facts {};
  if (::fstatat(folder_fd, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(facts.st_mode) || static_cast<std::uint64_t>(facts.st_size) >= kSearchContentBytes) return false;
  std::optional<std::string> content;
  try {
    content = read_whole(open_regular_file(path).fd.get());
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
  std::vector<PendingFolder> pending{{request.start_folder, request.start_components, std::nullopt}};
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
    auto opened = OpenFolder::open(folder.path, folder.identity);
    if (!std::holds_alternative<OpenFolder>(opened)) continue;
    const OpenFolder& open_folder = std::get<OpenFolder>(opened);
    FolderListing listing = open_folder.list(OpenFolder::Detail::kKinds);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    const std::string prefix = folder.path.ends_with('/') ? folder.path : folder.path + "/";
    for (const FolderEntry& entry : listing.entries) {
      const auto components = [&] {
        std::vector<std::string> below = folder.components;
        below.push_back(entry.name);
        return below;
      };
      const bool matches = request.patterns.matches(entry.name);
      const bool is_hit = matches && (needle.empty() || (!entry.real_folder &&
                                                         contains_needle(open_folder.fd(), prefix + entry.name,
                                                                         entry.name, needle)));
      if (is_hit) {
        hits.push_back(hit(components(), entry.real_folder));
        if (hits.size() >= kSearchHits) return hits;
      }
      if (entry.real_folder) pending.push_back({prefix + entry.name, components(), entry.identity});
    }
  }
  return hits;
}

}  // namespace qv
