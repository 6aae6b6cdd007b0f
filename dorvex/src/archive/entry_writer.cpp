/*
 * Turns source entries into archive records: folders become bare headers, and files go to the
 * media path when it is on, or to Deflate recompression when recompress_ is set and a container is
 * found. Any other file becomes a plain record of header, raw bytes and CRC-32. IoError from the
 * body is mapped to "Write error" in write and write_end, while files that cannot be opened or
 * measured are warned about and skipped. count_file tallies each stored file, and write_end closes
 * the stream with records_.
 */
#include "archive/entry_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "archive/container.h"
#include "archive/deflate_entry.h"
#include "base/folder_beneath.h"
#include "base/unique_fd.h"
#include "dorvex/archive_progress.h"
#include "dorvex/io_error.h"
#include "media/media_errors.h"
#include "media/seekable_file.h"
#include "util/crc32.h"
#include "util/error_mapping.h"
#include "util/file_io.h"
#include "util/in_quotes.h"
#include "util/os_error_text.h"

namespace dorvex {
namespace {

// 262,144 bytes (256 KiB): the size of buffer_ and the largest read of the plain path.
constexpr std::size_t kPiece = 262144;

ArchiveError changed_while_packed(const std::filesystem::path& path) {
  return ArchiveError(ArchiveErrorKind::general,
                      in_quotes(path) + " became shorter while it was being archived; aborting (archive not created).",
                      ArchiveErrorFacts::about(ArchiveSubject::changed_while_packed, path.string()));
}

}  // namespace

EntryWriter::EntryWriter(ByteWriter& body, ArchiveProgress& progress, Console& console, WarningLog& warnings,
                         bool quiet, bool recompress)
    : body_(body),
      progress_(progress),
      console_(console), warnings_(warnings), quiet_(quiet), recompress_(recompress), buffer_(kPiece) {}

void EntryWriter::status(const std::string& line) {
  if (!quiet_) console_.write_output(line);
}

void EntryWriter::write(const SourceEntry& entry) {
  try {
    if (entry.is_dir) {
      write_folder(entry);
    } else {
      write_file(entry);
    }
  } catch (const IoError& error) {
    throw map_io_error(error, "Write error");
  }
}

void EntryWriter::write_end() {
  try {
    write_end_record(body_, records_);
  } catch (const IoError& error) {
    throw map_io_error(error, "Write error");
  }
}

void EntryWriter::write_folder(const SourceEntry& entry) {
  write_record_header(body_, RecordType::folder, entry.name, entry.mtime, entry.mode, std::nullopt);
  // records_ counts folders and files alike, and write_end stores it as the entry count.
  ++records_;
  status("Adding    " + entry.name + "/\n");
}

void EntryWriter::write_file(const SourceEntry& entry) {
  // Non-blocking, so that a FIFO among the sources cannot stall the run; it is stored with its size, 0.
  const int raw = open_source_file(entry);
  if (raw < 0) {
    const int error = errno;
    warnings_.warn(is_not_a_folder_error(error) ? WarningKind::folder_replaced : WarningKind::cannot_read,
                   entry.path.string(),
                   "Cannot open " + in_quotes(entry.path) + ": " + os_error_text(error) + " - skipped", error);
    // Nothing is written for a skipped file, so the body and records_ stay as they were.
    return;
  }
  const UniqueFd fd(raw);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    warnings_.warn(WarningKind::cannot_read, entry.path.string(),
                   "Cannot read size of " + in_quotes(entry.path) + ": " + os_error_text(error) + " - skipped", error);
    return;
  }
  // A file that grows meanwhile is stored with the size it had when it was opened.
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // write_media_file returns false without writing when there is no media or no filter is chosen,
  // and the file falls through.
  if (media_ && write_media_file(entry, fd.get(), size)) return;
  if (recompress_) {
    FdSeekableFile probe(fd.get());
    const DeflateContainer kind = detect_deflate_container(probe, size);
    if (kind != DeflateContainer::none) {
      write_recompressed(entry, fd.get(), size, kind);
      return;
    }
  }
  write_record_header(body_, RecordType::file, entry.name, entry.mtime, entry.mode, size);
  Crc32 crc;
  // read_some may return fewer bytes than asked, so the loop runs until size bytes have been read.
  for (std::uint64_t left = size; left > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
    std::size_t got = 0;
    try {
      got = read_some(fd.get(), std::span(buffer_).first(want));
    } catch (const IoError& error) {
      throw read_error_on(entry.path, error);
    }
    // Zero bytes before size is reached means the file is now shorter than fstat reported.
    if (got == 0) {
      throw changed_while_packed(entry.path);
    }
    const auto piece = std::span<const std::uint8_t>(buffer_).first(got);
    crc.update(piece);
    body_.write(piece);
    // Progress counts source bytes, and the checkpoint after each piece lets a large file be
    // paused or stopped.
    progress_.done += got;
    left -= got;
    progress_.checkpoint();
  }
  // The CRC of the raw bytes follows the data.
  write_u32(body_, crc.value());
  count_file(size, "Adding    " + entry.name + "\n");
}

void EntryWriter::count_file(std::uint64_t size, const std::string& status_line) {
  ++records_;
  ++progress_.files_done;
  bytes_in_ += size;
  status(status_line);
}

void EntryWriter::write_recompressed(const SourceEntry& entry, int fd, std::uint64_t size, DeflateContainer kind) {
  // The whole file is held in memory, since write_deflate_entry takes the complete content as one
  // span.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < data.size();) {
    std::size_t got = 0;
    try {
      got = read_some(fd, std::span(data).subspan(at));
    } catch (const IoError& error) {
      throw read_error_on(entry.path, error);
    }
    if (got == 0) {
      throw changed_while_packed(entry.path);
    }
    at += got;
    progress_.checkpoint();
  }
  // streams is 0 when the file went in as a plain record; the checkpoint is passed on for the
  // analysis.
  const std::uint32_t streams = write_deflate_entry(body_, entry, data, kind, [&] { progress_.checkpoint(); });
  progress_.done += size;
  if (streams == 0) {
    count_file(size, "Adding    " + entry.name + "\n");
    return;
  }
  ++recompressed_;
  // Example: 1 gives "1 stream recompressed", and 3 gives "3 streams recompressed".
  count_file(size, "Adding    " + entry.name + "   [" + std::string(deflate_container_name(kind)) + " " +
                       std::to_string(streams) + " stream" + (streams == 1 ? "" : "s") + " recompressed]\n");
}

}  // namespace dorvex
