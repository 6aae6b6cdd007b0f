#include "fsops/file_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

#include "fsops/folders.h"
#include "fsops/fs_error.h"
#include "fsops/link_copy.h"
#include "fsops/link_target.h"
#include "fsops/part_file.h"
#include "fsops/regular_file.h"

namespace qv {
namespace {

// The kernel caps one copy call far below this.
constexpr std::size_t kRestOfFile = std::numeric_limits<ssize_t>::max();

[[noreturn]] void fail(int error) { throw FsError::system(error); }

bool copy_range_unsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Moves bytes from the source to the part file at both files' current positions: in the kernel where the
// file systems allow it, else through one buffer allocated on first need.
class ByteMover {
 public:
  ByteMover(dorvex::FileSystem& files, int from, PartFile& to) : files_(files), from_(from), to_(to) {}

  // Up to `most` bytes; 0 at the end of the source.
  std::size_t move(std::size_t most) {
    while (in_kernel_) {
      const ssize_t moved = files_.copy_range(from_, to_.fd(), most);
      if (moved >= 0) return static_cast<std::size_t>(moved);
      if (errno == EINTR) continue;
      if (!copy_range_unsupported(errno)) fail(errno);
      in_kernel_ = false;
    }
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyPiece);
    const std::size_t wanted = std::min(most, kCopyPiece);
    for (;;) {
      const ssize_t got = ::read(from_, buffer_.get(), wanted);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail(errno);
      to_.write({buffer_.get(), static_cast<std::size_t>(got)});
      return static_cast<std::size_t>(got);
    }
  }

 private:
  dorvex::FileSystem& files_;
  int from_;
  PartFile& to_;
  bool in_kernel_ = true;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void check_cancel(const CancelFlag& cancel) {
  if (cancelled(cancel)) throw FsError(FsFault::cancelled);
}

}  // namespace

bool copy_file(dorvex::FileSystem& files, const std::string& source, const std::string& path,
               const CancelFlag& cancel, const CopyProgress& progress, WhenTaken when_taken) {
  struct stat source_info {};
  if (::lstat(source.c_str(), &source_info) != 0) fail(errno);
  if (S_ISLNK(source_info.st_mode)) return copy_link(files, source, source_info, path, when_taken);
  if (S_ISDIR(source_info.st_mode)) throw FsError(FsFault::is_folder);
  // A link that holds the name is taken like any other entry; only a replacing copy goes through it, as cp does.
  const std::string target = when_taken == WhenTaken::keep ? path : replaced_file_path(path);
  struct stat target_info {};
  const bool replaces_existing = ::lstat(target.c_str(), &target_info) == 0;
  if (replaces_existing && when_taken == WhenTaken::keep) return false;
  // Never onto itself, also not through a hard link or a link to it: the page means two files.
  if (replaces_existing && same_file(source_info, target_info)) throw FsError(FsFault::same_file);
  // A target that stands already has its folder.
  if (!replaces_existing) create_parent_folders(target);

  const OpenedFile from = open_regular_file(source, source_info);
  const bool piecewise = static_cast<std::uint64_t>(source_info.st_size) >= kPiecewiseCopyFrom;
  PartFile part(files, part_file_path(target, next_copy_tag()), PartFile::Start::afresh);
  ByteMover mover(files, from.fd.get(), part);
  if (piecewise) {
    check_cancel(cancel);
    while (const std::size_t moved = mover.move(kCopyPiece)) {
      progress(moved);
      check_cancel(cancel);
    }
  } else {
    // Below the threshold the copy is one uninterrupted job with one message.
    while (mover.move(kRestOfFile) != 0) {
    }
    progress(static_cast<std::uint64_t>(source_info.st_size));
  }
  part.set_mode(from.info.st_mode);
  part.set_times(from.info.st_atim, from.info.st_mtim);
  if (when_taken == WhenTaken::keep) return part.commit_if_free(target);
  part.commit(target, replaces_existing);
  return true;
}

}  // namespace qv
