#include "fsops/cut_off_writes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include "base/dead_temporaries.h"
#include "base/temporary_name.h"
#include "base/unique_dir.h"
#include "base/unique_fd.h"
#include "common/user_folders.h"
#include "fsops/crash_notices.h"
#include "fsops/cut_off_content.h"
#include "fsops/cut_off_file.h"
#include "fsops/file_identity.h"
#include "fsops/folders.h"
#include "fsops/in_place_journal.h"
#include "fsops/in_place_write.h"
#include "fsops/kept_copy_name.h"
#include "fsops/private_file.h"

namespace qv {
namespace {

std::string name_in(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The real path of `folder`; as it is where it cannot be resolved.
std::string real_folder(const std::string& folder) {
  try {
    return resolved_folder(folder);
  } catch (const FsError&) {
    return folder;
  }
}

// Whether the kept copy and the part file of `entry` bear the names a write in place gives them for its file and
// the entry's tag `tag`, in the folders where it makes them.
bool carries_own_names(const JournalRecord& entry, std::string_view tag) {
  const std::string folder = parent_folder(entry.target);
  const std::string name = name_in(entry.target);
  const std::string kept_folder = parent_folder(entry.kept);
  const auto state = user_state_folder();
  const std::string kept_name = name_in(entry.kept);
  const auto kept_tag = kept_copy_tag(kept_name);
  // The kept copy's tag is the entry's followed by more letters and digits: a process mark and tag itself.
  const bool kept_named = (kept_folder == folder || (state && kept_folder == real_folder(*state + "/kept"))) &&
                          kept_tag && kept_tag->size() > tag.size() && kept_tag->starts_with(tag) &&
                          dorvex::marked_owner(*kept_tag) &&
                          kept_copy_beside(kept_folder + "/" + name, *kept_tag) == entry.kept;
  const std::string part_folder = parent_folder(entry.part);
  const bool part_placed =
      part_folder == folder || part_folder == real_folder(parent_folder(in_temporary_folder(entry.target)));
  return kept_named && part_placed && dorvex::marked_temporary_path(part_folder + "/" + name, tag) == entry.part;
}

bool is_users_file(const std::optional<FoundFile>& found) {
  return found && S_ISREG(found->mode) && found->owner == ::geteuid();
}

// A regular file of this user that is the file `identity` says.
bool is_own(const std::optional<FoundFile>& found, const FileIdentity& identity) {
  return is_users_file(found) && found->identity == identity;
}

// Removes the file at `path` when it is the file `identity` says, or, with no identity, an empty file of this
// user (a kept copy made just before its journal entry could name it). Anything else found there stays.
void remove_proven(dorvex::FileSystem& files, const std::string& path, const std::optional<FileIdentity>& identity) {
  const auto place = placed(path);
  if (!place) return;
  const auto found = found_entry(place->folder.get(), place->name.c_str());
  const bool proven = is_users_file(found) && (identity ? found->identity == *identity : found->size == 0);
  if (proven) files.unlink(place->folder.get(), place->name.c_str());
}

// The file at `path`, open to read, when it is the file `identity` says; else none.
dorvex::UniqueFd open_proven(dorvex::FileSystem& files, const std::string& path, const FileIdentity& identity) {
  const auto place = placed(path);
  if (!place) return {};
  dorvex::UniqueFd fd = open_placed(files, *place, O_RDONLY);
  if (fd && !is_own(found_file(fd.get()), identity)) fd.reset();
  return fd;
}

// The kept content back into the file; its times too, which the kept copy carries. Throws FsError.
void put_back(dorvex::FileSystem& files, int kept_fd, int target_fd) {
  struct stat kept {};
  if (::fstat(kept_fd, &kept) != 0) fail(errno);
  replace_content(files, kept_fd, target_fd, static_cast<std::uint64_t>(kept.st_size));
  const struct timespec times[2] = {kept.st_atim, kept.st_mtim};
  ::futimens(target_fd, times);
}

// An entry whose kept copy was complete: the file may be half written. `forget` removes the entry, `id` names
// what it tells.
void restore_overwritten(dorvex::FileSystem& files, const JournalRecord& entry, std::string_view id,
                         const std::function<void()>& forget) {
  if (!entry.kept_identity) return;  // which copy is its own cannot be told: left alone
  const auto kept_place = placed(entry.kept);
  if (!kept_place) return;
  const dorvex::UniqueFd kept = open_placed(files, *kept_place, O_RDONLY);
  // Ends the entry. What the page is to hear is told first, before the copy goes: a restore cut off after that is
  // done again, and tells under the same id.
  const auto end = [&](std::optional<CrashNotice> notice, bool kept_goes) {
    if (notice) tell(id, *notice);
    if (kept_goes) remove_proven(files, entry.kept, entry.kept_identity);
    remove_proven(files, entry.part, entry.part_identity);
    forget();
  };
  const auto put_back_told = [&] { end(CrashNotice{entry.target, std::nullopt}, true); };
  // Not put back: the file stays as it is, the old content in its copy, and the page is told where, once.
  const auto kept_aside = [&](FsError why) { end(CrashNotice{entry.target, std::move(why)}, false); };
  // the copy goes only once the new content is in place
  if (!kept && errno == ENOENT) return end(std::nullopt, false);
  if (!kept || !is_own(found_file(kept.get()), *entry.kept_identity)) return;  // not this write's copy: left alone

  const CutOffFile file = find_cut_off_file(files, entry.target, entry.target_identity);
  const auto not_put_back = [&](std::vector<std::string> names) {
    if (names.empty()) return kept_aside(FsError::changed_after_cut(entry.kept));  // gone, or another file there
    kept_aside(FsError::not_put_back(entry.kept, std::move(names)));
  };
  if (!file.fd) return not_put_back(file.names);
  const dorvex::UniqueFd fresh = open_proven(files, entry.part, entry.part_identity);
  try {
    switch (cut_off_content(file.fd.get(), kept.get(), fresh ? fresh.get() : -1)) {
      case CutOffContent::new_content:
        // The write was done: the file holds what the user asked for.
        return end(std::nullopt, true);
      case CutOffContent::changed:
        // Without the new content a file as the write left it cannot be told from a changed one.
        return kept_aside(fresh ? FsError::changed_after_cut(entry.kept) : FsError::old_kept(entry.kept));
      case CutOffContent::old_content:
        if (!file.writable) return put_back_told();  // as it was already
        [[fallthrough]];
      case CutOffContent::between:
        if (!file.writable) return not_put_back(file.names);
        put_back(files, kept.get(), file.fd.get());
        return put_back_told();
    }
  } catch (const FsError&) {
    return not_put_back(names_in_folder(files, entry.target, entry.target_identity));
  }
}

// Acts on the entry `name` of a process that has ended, unless another restore holds it or, given `folder`,
// its file and part file lie elsewhere.
void restore_entry(dorvex::FileSystem& files, int journal_fd, const char* name, const std::string* folder) {
  const dorvex::UniqueFd fd(files.open(journal_fd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  struct stat info {};
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &info) != 0 || info.st_nlink == 0 ||
      !S_ISREG(info.st_mode)) {
    return;  // gone meanwhile, or taken by another restore
  }
  const auto forget = [&] { files.unlink(journal_fd, name); };
  const std::optional<JournalRecord> entry = read_journal_entry(fd.get());
  if (!entry) {
    if (folder == nullptr) forget();  // names nothing: a write cut off while it made its entry
    return;
  }
  if (folder != nullptr && parent_folder(entry->target) != *folder && parent_folder(entry->part) != *folder) return;
  if (!carries_own_names(*entry, name)) return;  // not what a write of this program made: left alone
  if (entry->state == JournalState::overwriting) return restore_overwritten(files, *entry, name, forget);
  // The file was never touched; what the write had made of the copy is of no use.
  remove_proven(files, entry->kept, entry->kept_identity);
  remove_proven(files, entry->part, entry->part_identity);
  forget();
}

}  // namespace

void restore_cut_off_writes(dorvex::FileSystem& files, const std::string* folder) {
  const auto journal = journal_folder();
  if (!journal) return;
  dorvex::UniqueDir listing(::opendir(journal->c_str()));
  if (!listing) return;
  const std::optional<std::string> real = folder ? std::optional(real_folder(*folder)) : std::nullopt;
  while (const dirent* found = files.read_dir(listing.get())) {
    const auto owner = dorvex::marked_owner(found->d_name);
    if (owner && dorvex::has_ended(*owner)) {
      restore_entry(files, ::dirfd(listing.get()), found->d_name, real ? &*real : nullptr);
    }
  }
}

}  // namespace qv
