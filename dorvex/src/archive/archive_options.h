// The option record of one archive operation (creating, reading, extracting), filled by the caller and
// read-only for the archiver.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crypto/password.h"

namespace dorvex {

struct ArchiveOptions {
  std::string archive_path;
  std::vector<std::string> names;    // writing: sources (paths or patterns); reading: entries to extract
  std::vector<std::string> exclude;  // patterns of entry names left out with all they contain
  std::optional<std::filesystem::path> destination;  // extraction target; absent: the current folder
  PasswordOption password;
  std::uint32_t method = 0;   // body method: 0 stored, 1 one zstd stream, 2 engine blocks
  std::int32_t level = 0;     // zstd level of method 1; the caller's level number with method 2
  std::uint64_t threads = 0;  // zstd workers; 0 means one per logical processor
  bool quiet = false;         // no status lines on standard output; warnings stay
  std::uint8_t name_mode = 0;      // 0 whole path, 1 last component, 2 last component of files only
  std::uint8_t media_filters = 0;  // 0 automatic, 1 off, 2 forced
  std::uint8_t overwrite = 0;      // writing: 0 ask, 1 replace, 2/3 refuse; extraction: 0 ask, 1, 2 skip, 3 keep both
  std::uint8_t path_mode = 0;      // extraction's path mode
};

}  // namespace dorvex
