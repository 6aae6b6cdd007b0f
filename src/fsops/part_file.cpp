#include "fsops/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/dead_temporaries.h"
#include "base/temporary_name.h"
#include "fsops/byte_copy.h"
#include "fsops/cut_off_writes.h"
#include "fsops/extended_attributes.h"
#include "fsops/folders.h"
#include "fsops/fs_error.h"
#include "fsops/place_if_free.h"
#include "fsops/private_file.h"

namespace qv {
namespace {

constexpr std::size_t kLongestWriteTag = 32;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool all_alnum(std::string_view tag) { return std::all_of(tag.begin(), tag.end(), is_ascii_alnum); }

// Freeing the blocks of a file this large can take most of a second (longer where the file system discards
// them); a command that replaces one need not wait for it.
constexpr off_t kSlowToFree = 64 << 20;

// A hold on the file at `path` when it is slow to free, so that it is freed when the hold goes rather than inside
// the rename that replaces it; else none.
dorvex::UniqueFd hold_if_slow_to_free(const std::string& path) {
  dorvex::UniqueFd held(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!held || ::fstat(held.get(), &info) != 0 || info.st_size < kSlowToFree) return {};
  return held;
}

void let_go_later(dorvex::UniqueFd replaced) {
  if (replaced) std::thread([held = std::move(replaced)] {}).detach();
}

bool writable_in_place(const std::string& target) {
  struct stat info {};
  return ::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::faccessat(AT_FDCWD, target.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

// A new private part file for `target` in the folder of `near` (the target itself, or its name elsewhere).
std::variant<PrivateFile, int> create_part(dorvex::FileSystem& files, const std::string& near, PartFile::Kind kind) {
  // A write into the file of a writer that ended is undone before its part file goes.
  dorvex::remove_dead_temporaries_beside(
      files, near, [&files](const std::string& folder) { restore_cut_off_writes(files, &folder); });
  const auto path_for = [&near](std::string_view tag) { return dorvex::temporary_path(near, tag); };
  return create_private_file(files, path_for, static_cast<char>(kind));
}

}  // namespace

void remove_part_file(dorvex::FileSystem& files, const PartFileRecord& record) {
  // A failure leaves a hidden file that the next write into the folder tidies up once this process is gone.
  if (is_same_file(record.path, record.device, record.inode, true)) files.unlink(AT_FDCWD, record.path.c_str());
}

bool is_write_tag(std::string_view tag) {
  return !tag.empty() && tag.size() <= kLongestWriteTag && all_alnum(tag);
}

bool is_abort_tag(std::string_view tag) { return !tag.empty() && all_alnum(tag); }

PartFile::PartFile(dorvex::FileSystem& files, const std::string& target, Kind kind) : files_(files) {
  auto made = create_part(files_, target, kind);
  if (const int* error = std::get_if<int>(&made); error != nullptr && *error == EACCES && writable_in_place(target)) {
    made = create_part(files_, in_temporary_folder(target), kind);
    record_.beside_target = false;
  }
  if (const int* error = std::get_if<int>(&made)) fail(*error);
  PrivateFile& part = std::get<PrivateFile>(made);
  fd_ = std::move(part.fd);
  record_.path = std::move(part.path);
  record_.device = part.device;
  record_.inode = part.inode;
}

PartFile::PartFile(dorvex::FileSystem& files, const PartFileRecord& record) : files_(files), record_(record) {
  // Every failure below is thrown from the constructor, so the destructor never removes what is found there.
  fd_.reset(files_.open(AT_FDCWD, record_.path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!fd_) {
    const int error = errno;
    remove_part_file(files_, record_);  // the earlier pieces of a write that cannot go on
    fail(error == ELOOP ? ENOENT : error);
  }
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) fail(errno);
  if (!S_ISREG(info.st_mode) || info.st_dev != record_.device || info.st_ino != record_.inode ||
      info.st_uid != ::geteuid()) {
    fail(ENOENT);  // someone else's file at our name: left alone
  }
  // Of the status flags asked for, all but O_NONBLOCK stay.
  if (::fcntl(fd_.get(), F_SETFL, O_APPEND) != 0) {
    const int error = errno;
    fd_.reset();
    remove_part_file(files_, record_);
    fail(error);
  }
}

PartFile::~PartFile() {
  if (keep_on_disk_) return;
  fd_.reset();
  // Cleanup on a path that already failed; its own error would hide the first. The identity alone says it is
  // ours: it may have been given the replaced file's owner.
  if (is_same_file(record_.path, record_.device, record_.inode, false)) files_.unlink(AT_FDCWD, record_.path.c_str());
}

void PartFile::write(std::span<const std::uint8_t> bytes) { write_all(files_, fd_.get(), bytes.data(), bytes.size()); }

void PartFile::copy_in(const BaseFile& base, const BaseRange& range) {
  // The kernel copies only into a file written at a position: from here on writes go on from the end.
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0) fail(errno);
  if ((flags & O_APPEND) != 0) {
    if (::fcntl(fd_.get(), F_SETFL, flags & ~O_APPEND) != 0 || ::lseek(fd_.get(), 0, SEEK_END) < 0) fail(errno);
  }
  base.copy_to(files_, fd_.get(), range);
}

void PartFile::set_mode(mode_t mode) {
  if (files_.fchmod(fd_.get(), mode & 0777) != 0 && !modes_unsupported(errno)) fail(errno);
}

void PartFile::set_times(const struct timespec& access, const struct timespec& modification) {
  times_ = FileTimes{access, modification};
  ::futimens(fd_.get(), times_->data());
}

PartFileRecord PartFile::keep() {
  fd_.reset();
  keep_on_disk_ = true;
  return record_;
}

bool PartFile::take_identity(const std::string& target, const struct stat& replaced) {
  struct stat own {};
  if (::fstat(fd_.get(), &own) != 0) return false;
  const bool same_owner = own.st_uid == replaced.st_uid && own.st_gid == replaced.st_gid;
  if (!same_owner && files_.fchown(fd_.get(), replaced.st_uid, replaced.st_gid) != 0) return false;
  return take_extended_attributes(target, fd_.get());
}

void PartFile::rename_over(const std::string& target, bool flush, const BaseFile* base) {
  // EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
  if (flush && files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) fail(errno);  // the destructor deletes it
  // the flush may take long: what it replaces is looked at last
  if (base) base->check_unchanged(target);
  fd_.reset();
  dorvex::UniqueFd replaced = flush ? hold_if_slow_to_free(target) : dorvex::UniqueFd();
  if (files_.rename(AT_FDCWD, record_.path.c_str(), AT_FDCWD, target.c_str()) != 0) fail(errno);
  keep_on_disk_ = true;
  let_go_later(std::move(replaced));
  // The rename outlasts a power cut only once its folder is flushed; the file is in place either way.
  if (flush) dorvex::flush_folder(files_, parent_folder(target).c_str());
}

void PartFile::commit(const std::string& target, const struct stat* replaced, mode_t mode, const BaseFile* base) {
  if (replaced == nullptr || (record_.beside_target && replaced->st_nlink == 1 && take_identity(target, *replaced))) {
    // A new file in a folder that refused the part file would be refused as well.
    if (!record_.beside_target) fail(EACCES);
    set_mode(mode);
    rename_over(target, replaced != nullptr, base);
    return;
  }
  // EINVAL: as above. The new content is complete on the disk before the old one is touched.
  if (files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) fail(errno);
  const InPlaceSource source{fd_.get(), record_.path, record_.beside_target};
  if (write_in_place(files_, source, {target, *replaced, base}, mode, times_)) return;  // the part file goes when dropped
  if (!record_.beside_target) fail(EACCES);
  // Neither kept nor writable, but its folder takes a new file: replaced as a new file, as mv would.
  set_mode(mode);
  rename_over(target, true, base);
}

bool PartFile::commit_if_free(const std::string& target, mode_t mode) {
  if (!record_.beside_target) fail(EACCES);
  set_mode(mode);
  fd_.reset();
  if (!place_if_free(files_, record_.path, target)) return false;
  keep_on_disk_ = true;
  return true;
}

}  // namespace qv
