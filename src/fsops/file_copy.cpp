#include "fsops/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>

#include "fsops/byte_copy.h"
#include "fsops/folders.h"
#include "fsops/fs_error.h"
#include "fsops/link_copy.h"
#include "fsops/part_file.h"
#include "fsops/regular_file.h"
#include "fsops/write_target.h"

namespace qv {
namespace {

// The kernel caps one copy call far below this.
constexpr std::size_t kRestOfFile = std::numeric_limits<ssize_t>::max();

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void check_cancel(const CancelFlag& cancel) {
  if (cancelled(cancel)) throw FsError(FsFault::cancelled);
}

// Moves the bytes of `from` into `part`: below the threshold in one uninterrupted run with one message, from it
// on piece by piece with a cancel check between pieces.
void move_bytes(dorvex::FileSystem& files, const OpenedFile& from, PartFile& part, const CancelFlag& cancel,
                const CopyProgress& progress) {
  const auto expected = static_cast<std::uint64_t>(from.info.st_size);
  ByteCopier mover(files, from.fd.get(), part.fd());
  std::uint64_t copied = 0;
  if (expected >= kPiecewiseCopyFrom) {
    check_cancel(cancel);
    while (const std::size_t moved = mover.move(kCopyPiece)) {
      copied += moved;
      progress(moved);
      check_cancel(cancel);
    }
  } else {
    while (const std::size_t moved = mover.move(kRestOfFile)) copied += moved;
  }
  // A source cut short while it was read would otherwise stand in for the whole file.
  if (copied < expected) throw FsError(FsFault::source_changed);
  if (expected < kPiecewiseCopyFrom) progress(expected);
  part.set_times(from.info.st_atim, from.info.st_mtim);
}

// From this size on a copy to a taken name would cost more than the look at the name it saves.
constexpr off_t kLookFirstFrom = 1 << 20;

bool is_taken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A copy that never replaces: the name of a small file is not looked at first, since placing the part file
// finds it taken anyway, and its folder is made only when the part file cannot be; most copies of a tree are
// small files going to free names in folders that are there. Where the copy cannot start, a taken name is still
// answered as taken, as a look first would have.
bool copy_to_free_name(dorvex::FileSystem& files, const std::string& source, const struct stat& source_info,
                       const std::string& target, const CancelFlag& cancel, const CopyProgress& progress) {
  if (source_info.st_size >= kLookFirstFrom && is_taken(target)) return false;
  std::optional<OpenedFile> from;
  std::optional<PartFile> part;
  try {
    from.emplace(open_regular_file_at(AT_FDCWD, source));
    try {
      part.emplace(files, target, PartFile::Kind::copy);
    } catch (const FsError& error) {
      if (error.fault() != FsFault::system || (error.os_code() != ENOENT && error.os_code() != ENOTDIR)) throw;
      create_parent_folders(target);
      part.emplace(files, target, PartFile::Kind::copy);
    }
  } catch (const FsError&) {
    if (is_taken(target)) return false;
    throw;
  }
  // A part file away from the folder stands for an existing file there.
  if (!part->beside_target()) return false;
  move_bytes(files, *from, *part, cancel, progress);
  return part->commit_if_free(target, from->info.st_mode);
}

}  // namespace

bool copy_file(dorvex::FileSystem& files, const std::string& source, const ItemPath& item,
               const CancelFlag& cancel, const CopyProgress& progress, WhenTaken when_taken) {
  struct stat source_info {};
  if (::lstat(source.c_str(), &source_info) != 0) fail(errno);
  if (S_ISLNK(source_info.st_mode)) return copy_link(files, source, source_info, item.path, when_taken);
  if (S_ISDIR(source_info.st_mode)) throw FsError(FsFault::is_folder);
  if (when_taken == WhenTaken::keep) return copy_to_free_name(files, source, source_info, item.path, cancel, progress);
  // A link that holds the name is taken like any other entry; only a replacing copy outside a walk goes through
  // it, as cp does.
  const ItemPath target = open_write_target(item, !item.below_root);
  struct stat target_info {};
  const bool replaces_existing = ::lstat(target.path.c_str(), &target_info) == 0;
  // Never onto itself, also not through a hard link or a link to it: the page means two files.
  if (replaces_existing && same_file(source_info, target_info)) throw FsError(FsFault::same_file);

  const OpenedFile from = open_regular_file_at(AT_FDCWD, source);
  PartFile part(files, target.path, PartFile::Kind::copy);
  move_bytes(files, from, part, cancel, progress);
  const bool replaces_file = replaces_existing && S_ISREG(target_info.st_mode);
  try {
    part.commit(target.path, replaces_file ? &target_info : nullptr, from.info.st_mode);
  } catch (const FsError& error) {
    throw target.shown_error(error);
  }
  return true;
}

}  // namespace qv
