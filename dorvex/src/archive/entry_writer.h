// Writes the records of a new archive's entries, one at a time, into its body: a folder as a record without
// data, a file as a plain record with its content and CRC-32, an audio or image file through its filter (with
// media filters on), or a ZIP, PDF or gzip file as its Deflate segments when they rebuild it exactly (with
// recompression on). Counts what it wrote, advances the job's progress cells and passes its checkpoint
// every 256 KiB. Throws ArchiveError; a source that cannot be opened is skipped with a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dorvex/archive_options.h"

#include "archive/source_entry.h"
#include "dorvex/console.h"
#include "media/media_workspace.h"
#include "recomp/deflate_container.h"
#include "util/byte_stream.h"
#include "util/warning_log.h"

namespace dorvex {

// How media files are filtered in a run: `forced` takes the audio codec (or the image filter) without probing.
struct MediaFiltering {
  bool forced = false;
  unsigned effort = 0;
};

// Media filters are on unless the options turn them off or store the body.
std::optional<MediaFiltering> media_filtering(const ArchiveOptions& options);

class EntryWriter {
 public:
  EntryWriter(ByteWriter& body, ArchiveProgress& progress, Console& console, WarningLog& warnings, bool quiet,
              bool recompress);

  void use_media_filters(MediaFiltering settings) { media_ = settings; }

  void write(const SourceEntry& entry);
  // The end record; the records counted so far.
  void write_end();

  std::uint64_t records() const { return records_; }
  std::uint64_t bytes_in() const { return bytes_in_; }
  std::uint64_t recompressed() const { return recompressed_; }
  std::uint64_t media_files() const { return media_files_; }

 private:
  void write_folder(const SourceEntry& entry);
  void write_file(const SourceEntry& entry);
  void write_recompressed(const SourceEntry& entry, int fd, std::uint64_t size, DeflateContainer kind);
  // false when the file is no media file or its filter does not pay; the caller then stores it plain.
  bool write_media_file(const SourceEntry& entry, int fd, std::uint64_t size);
  void count_file(std::uint64_t size, const std::string& status_line);
  void status(const std::string& line);

  ByteWriter& body_;
  ArchiveProgress& progress_;
  Console& console_;
  WarningLog& warnings_;
  bool quiet_;
  bool recompress_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_in_ = 0;
  std::uint64_t recompressed_ = 0;
  std::optional<MediaFiltering> media_;
  MediaWorkspace media_workspace_;  // kept from one media file to the next
  std::uint64_t media_files_ = 0;
};

}  // namespace dorvex
