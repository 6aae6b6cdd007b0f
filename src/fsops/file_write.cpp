#include "fsops/file_write.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <optional>

#include "fsops/byte_copy.h"
#include "fsops/fs_error.h"
#include "fsops/link_copy.h"
#include "fsops/part_file.h"
#include "fsops/private_file.h"

namespace qv {
namespace {

// Far beyond any file system's range, and still safe to hold in a time_t.
constexpr double kLatestSeconds = 1e15;

// The instant `millis` after 1970, or nullopt when the file should keep the time of its writing.
std::optional<struct timespec> instant_of(double millis) {
  if (!(millis > 0)) return std::nullopt;
  const double seconds = std::floor(millis / 1000);
  if (seconds > kLatestSeconds) return std::nullopt;
  const double nanos = std::floor(std::fmod(millis, 1000.0) * 1e6);
  struct timespec instant {};
  instant.tv_sec = static_cast<time_t>(seconds);
  instant.tv_nsec = static_cast<long>(std::min(nanos, 999'999'999.0));
  return instant;
}

// The link's own entry is replaced, or kept when asked; only a folder of that name stops it.
bool write_link(dorvex::FileSystem& files, const ItemPath& target, const WritePiece& piece,
                std::span<const std::uint8_t> data) {
  struct stat existing {};
  const bool taken = ::lstat(target.path.c_str(), &existing) == 0;
  if (taken && piece.when_taken == WhenTaken::keep) return false;
  if (taken && S_ISDIR(existing.st_mode)) throw FsError(FsFault::folder_in_the_way);
  const std::string text(reinterpret_cast<const char*>(data.data()), data.size());
  const auto instant = instant_of(piece.mtime);
  return place_link(files, text, target.path, piece.when_taken, [&instant](const std::string& link) {
    if (!instant) return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, *instant};
    ::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW);
  });
}

// The body's bytes with the base's ranges between them, each before the byte of the body it names.
void write_body(PartFile& part, std::span<const std::uint8_t> data, const std::vector<BaseRange>& ranges,
                const BaseFile* base, const std::string& target) {
  if (ranges.empty()) return part.write(data);
  if (base == nullptr) throw FsError::system(EINVAL);
  base->check_unchanged(target);
  std::size_t written = 0;
  for (const BaseRange& range : ranges) {
    part.write(data.subspan(written, range.at - written));
    written = range.at;
    part.copy_in(*base, range);
  }
  part.write(data.subspan(written));
}

}  // namespace

bool write_piece(dorvex::FileSystem& files, PartWrites& writes, const ItemPath& item, std::string_view tag,
                 const WritePiece& piece, std::span<const std::uint8_t> data, const FolderCheck& check_folder) {
  if (!is_write_tag(tag)) throw FsError(FsFault::bad_write_tag);
  if (piece.link) return write_link(files, open_write_target(item, false, check_folder), piece, data);
  const bool keeps_taken = piece.when_taken == WhenTaken::keep;

  PartWrites::Key key{item.shown, std::string(tag)};
  std::optional<PartFileRecord> earlier = writes.take(key);
  // Before the part file: its path goes through the target's folder, held open until it is gone.
  ItemPath target;
  std::shared_ptr<const BaseFile> base;
  std::optional<PartFile> part;
  if (piece.append) {
    if (!earlier) throw FsError::system(ENOENT);
    // the folder the first piece opened, whatever stands at its path now
    target = earlier->target;
    base = earlier->base;
    part.emplace(files, *earlier);
  } else {
    if (earlier) remove_part_file(files, *earlier);  // a first piece again starts afresh
    // A link that holds the name is taken like any other entry; only a replacing write outside a walk goes
    // through it.
    target = open_write_target(item, !keeps_taken && !item.below_root, check_folder);
  }
  struct stat existing {};
  if (keeps_taken && !piece.append && ::lstat(target.path.c_str(), &existing) == 0) return false;
  const bool target_exists = !keeps_taken && ::lstat(target.path.c_str(), &existing) == 0;
  if (target_exists && S_ISDIR(existing.st_mode)) throw FsError(FsFault::folder_in_the_way);
  if (!piece.append) {
    if (piece.base) base = std::make_shared<const BaseFile>(target.path, *piece.base);
    part.emplace(files, target.path, PartFile::Kind::write);
  }
  write_body(*part, data, piece.ranges, base.get(), target.path);
  // a write over the file it read is flushed before it takes its place: the disk starts on each piece
  if (base) start_write_back(part->fd());
  if (!piece.last) {
    PartFileRecord record = part->keep();
    record.target = std::move(target);
    record.base = std::move(base);
    writes.hold(std::move(key), std::move(record), files);
    return true;
  }
  if (base) base->check_unchanged(target.path);
  if (const auto instant = instant_of(piece.mtime)) part->set_times({0, UTIME_OMIT}, *instant);
  const bool replaces_file = target_exists && S_ISREG(existing.st_mode);
  // Bits the page names (a zip's stored mode) win; without them a replacement keeps the old file's.
  const mode_t mode = piece.mode ? (*piece.mode & 0777) : replaces_file ? existing.st_mode : new_file_mode();
  if (keeps_taken) return part->commit_if_free(target.path, mode);
  try {
    part->commit(target.path, replaces_file ? &existing : nullptr, mode, base.get());
  } catch (const FsError& error) {
    throw target.shown_error(error);
  }
  return true;
}

void abort_write(dorvex::FileSystem& files, PartWrites& writes, const std::string& shown, std::string_view tag) {
  if (!is_abort_tag(tag)) return;
  if (const auto record = writes.take({shown, std::string(tag)})) remove_part_file(files, *record);
}

}  // namespace qv
