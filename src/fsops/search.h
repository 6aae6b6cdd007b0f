// Finding files and folders below a folder by name patterns and, optionally, by a text they contain.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/cancel_flag.h"
#include "common/json.h"
#include "fsops/name_patterns.h"

namespace qv {

inline constexpr std::size_t kSearchHitLimit = 3000;
inline constexpr std::uint64_t kSearchContentLimit = 8 << 20;  // files of this size and more are never read

struct SearchRequest {
  std::string start_folder;                  // absolute path
  std::vector<std::string> start_components;  // the same folder as the page names it
  NamePatterns patterns;
  std::string needle;  // the typed text; empty means no content test
};

// Walks depth first without recursion, entries of a folder in byte order of their names, subfolders with greater
// names first; never enters links or mount points, never opens anything but regular files below the content
// limit. Sends {dir, hits} through `progress` for the first folder and every 16th after it. Answers the
// SearchHit array ({path, isDir}); stops early, without an error, at a cancel (tested before each folder) or at
// kSearchHitLimit hits. Unreadable folders and files are passed over.
Json search_tree(const SearchRequest& request, const CancelFlag& cancel, const std::function<void(Json)>& progress);

}  // namespace qv
