// Owns one open folder stream (DIR*) and closes it when dropped.
#pragma once

#include <dirent.h>

#include <memory>

namespace dorvex {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace dorvex
