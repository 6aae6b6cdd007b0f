// The total size of the files below a folder, with its file and folder counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/cancel_flag.h"

namespace qv {

struct FolderSize {
  std::uint64_t size = 0;   // bytes of all files counted (links count with their own size)
  std::uint64_t files = 0;  // links and mount points count as files and are never entered
  std::uint64_t dirs = 0;   // folders below the given one
};

// Folders listed between two progress calls.
inline constexpr std::uint64_t kFolderSizeProgressEvery = 16;

// Called on the walking thread with the totals so far, after the first folder and every 16th after it is listed.
using FolderSizeProgress = std::function<void(const FolderSize&)>;

// A file or link answers its own size as one file and sends no progress. A folder is walked without recursion;
// folders and entries below it that cannot be read are left out silently (and count as listed for progress). A
// cancel (tested before each folder is listed) answers what was counted so far. `listed`, when given, is called
// after each folder is listed: the file system answers. Throws FsError when the item itself cannot be read.
FolderSize folder_size(const std::string& path, const CancelFlag& cancel, const FolderSizeProgress& progress = {},
                       const std::function<void()>& listed = {});

}  // namespace qv
