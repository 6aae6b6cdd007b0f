// The option record of one archive operation (creating, reading, extracting), filled by the caller and
// read-only for the archiver, apart from the job's progress cells it points to. Its modes are enums; callers
// turn numbers into them at their own boundary (the commands' JSON, the level table).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret_bytes.h"
#include "dorvex/archive_progress.h"
#include "dorvex/body_method.h"
#include "dorvex/key_source.h"

namespace dorvex {

// The archive levels the user picks (0 to 255) and the writer options they stand for.
struct LevelSettings {
  BodyMethod method = BodyMethod::stored;
  std::int32_t level = 0;  // zstd level of a zstd stream; the level number itself with engine blocks
};

// 0 stored; 1-4 one zstd stream at zstd 1, 3, 9, 15; 5 and above engine blocks.
LevelSettings level_settings(std::uint8_t level);

// The shortest password of a new archive, in Unicode scalar values.
inline constexpr std::size_t kMinPasswordLength = 8;

// The password field of ArchiveOptions: none (not encrypted), ask, or a given text.
struct PasswordOption {
  enum class State { none, ask, given };
  State state = State::none;
  SecretBytes text;

  static PasswordOption none() { return {}; }
  static PasswordOption ask() { return {State::ask, {}}; }
  static PasswordOption given(std::string_view password) { return {State::given, secret_from(password)}; }
};

// How a source's entry name is formed.
enum class NameMode : std::uint8_t {
  whole_path = 0,
  last_component = 1,
  last_component_of_files = 2,  // a folder's own name is dropped: its contents land at the top of the archive
};

enum class MediaFilters : std::uint8_t {
  automatic = 0,  // each media file is probed
  off = 1,        // no media filter and no Deflate recompression
  forced = 2,     // every detected media file through its first filter, without probing
};

// What the writer does about an existing archive at `archive_path`.
enum class ArchiveOverwrite : std::uint8_t { ask = 0, replace = 1, refuse = 2 };

// What extraction does about an existing file at an entry's target.
enum class ExtractOverwrite : std::uint8_t { ask = 0, overwrite = 1, skip = 2, keep_both = 3 };

enum class PathMode : std::uint8_t {
  full_paths = 1,  // the stored folders are made
  names_only = 2,  // every file straight into the destination under its last name component; no folders
};

struct ArchiveOptions {
  std::string archive_path;
  std::vector<std::string> names;    // writing: sources (paths or patterns); reading: entries to extract
  std::vector<std::string> exclude;  // patterns of entry names left out with all they contain
  std::optional<std::filesystem::path> destination;  // extraction target; absent: the current folder
  PasswordOption password;
  BodyMethod method = BodyMethod::stored;
  std::int32_t level = 0;     // zstd level of BodyMethod::zstd_stream; the caller's level number with engine blocks
  std::uint64_t threads = 0;  // zstd workers; 0 means one per logical processor
  bool quiet = false;         // no status lines on standard output; warnings stay
  NameMode name_mode = NameMode::whole_path;
  MediaFilters media_filters = MediaFilters::automatic;
  ArchiveOverwrite archive_overwrite = ArchiveOverwrite::ask;  // writing only
  ExtractOverwrite extract_overwrite = ExtractOverwrite::ask;  // extraction only
  PathMode path_mode = PathMode::full_paths;                   // extraction only
  // This job's own cells, cancel and pause; a caller shares them to watch or steer the job.
  std::shared_ptr<ArchiveProgress> progress = std::make_shared<ArchiveProgress>();
  // Reading: where the key of an encrypted archive comes from; null: derived by the reader itself.
  std::shared_ptr<KeySource> keys;
};

}  // namespace dorvex
