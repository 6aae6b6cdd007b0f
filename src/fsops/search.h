// Finding files and folders below a folder by name patterns and, optionally, by a text they contain.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qv_contract/core_limits.h>

#include "base/file_system.h"
#include "common/cancel_flag.h"
#include "common/json.h"
#include "fsops/name_patterns.h"

namespace qv {

struct SearchRequest {
  std::string start_folder;                  // absolute path
  std::vector<std::string> start_components;  // the same folder as the page names it
  NamePatterns patterns;
  std::string needle;  // the typed text; empty means no content test
  // The files of the content test are read through it; the system's own unless a test gives one that fails.
  dorvex::FileSystem& files = dorvex::system_file_system();
};

// Walks depth first without recursion, entries of a folder in byte order of their names, subfolders with greater
// names first; never enters links or mount points, never opens anything but regular files below
// kSearchContentBytes. Sends {dir, hits} through `progress` for the first folder and every 16th after it.
// Answers the SearchHit array ({path, isDir}); stops early, without an error, at a cancel (tested before each
// folder) or at kSearchHits hits. Unreadable folders and files are passed over. The page's own walk keeps to
// the same two limits (core_limits.json). Contents are tested on a few threads of the search's own (ContentTests)
// while the walk goes on; the answer and the messages are those of a walk that tests each file in turn.
// `listed`, when given, is called after each folder is listed: the file system answers.
Json search_tree(const SearchRequest& request, const CancelFlag& cancel, const std::function<void(Json)>& progress,
                 const std::function<void()>& listed = {});

}  // namespace qv
