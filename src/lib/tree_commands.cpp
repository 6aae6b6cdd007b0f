#include "lib/tree_commands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include "fsops/checksums.h"
#include "fsops/folder_size.h"
#include "fsops/folders.h"
#include "fsops/io_failure.h"
#include "fsops/search.h"
#include "fsops/tree_delete.h"
#include "lib/answered_file_system.h"
#include "lib/command_error.h"
#include "lib/location.h"
#include "lib/watched_place.h"

namespace qv {
namespace {

// Runs `work` (path, cancel flag, a sign of life) -> Json on the blocking pool, watched throughout. The flag is
// taken before the location is resolved, so a cancel that came first counts; once resolved, the registry entry
// goes however the work ends. The flag is set too when the call's caller goes away.
template <typename Work>
BlockingJob cancellable_job(const CoreContext& core, const CommandArgs& args, Location location, std::uint32_t op,
                            Work work) {
  std::vector<SilentCalls::Place> places{watched_place(core, location)};
  return {std::move(places), [locate = Locator(core), location = std::move(location), op, work = std::move(work),
                              caller = args.call().caller](SilentCalls::Watch& watch) {
            OpRegistry& registry = locate.state().op_registry;
            const CancelFlag cancel = registry.get_cancel_flag(op);
            stop_when_caller_gone(caller, cancel);
            watch.cancelled_by(cancel);
            const std::string path = locate(location);
            const OpEntry entry(registry, op);
            return Reply::value(work(path, cancel, [&watch] { watch.alive(); }));
          }};
}

using SignOfLife = std::function<void()>;

Failure trash_failure(const Failure& reason) {
  return Failure(FailureKind::no_trash, Json::object({{"reason", reason.json()}}));
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Whether `path` leads to the folder `opened` describes.
bool leads_to(const std::string& path, const struct stat& opened) {
  struct stat found {};
  return ::stat(path.c_str(), &found) == 0 && found.st_dev == opened.st_dev && found.st_ino == opened.st_ino;
}

// Whether the folder open as `folder_fd` still holds the item `item` describes under `name`.
bool still_holds(int folder_fd, const std::string& name, const struct stat& item) {
  struct stat found {};
  return ::fstatat(folder_fd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 && found.st_dev == item.st_dev &&
         found.st_ino == item.st_ino;
}

// The parent folder with its links resolved and the item's own name unchanged, so the item itself is never followed.
// The trash takes a path: for an item below a walk's root, the path must lead to the folder the walk opened right
// before and after the trash has it, and the item must have left that folder, or a folder swapped for a link
// meanwhile sent something else to the trash.
void send_to_trash(Platform& platform, const ItemPath& item) {
  std::string full;
  try {
    full = real_place(item.path);
  } catch (const FsError& error) {
    throw CommandError(trash_failure(fs_failure(error)));
  }
  const std::string canonical_parent = parent_folder(full);
  const std::string name = name_of(item.path);
  struct stat opened {};
  struct stat held {};
  const int folder_fd = item.folder ? item.folder->get() : -1;
  if (folder_fd >= 0) {
    if (::fstat(folder_fd, &opened) != 0 || ::fstatat(folder_fd, name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0) {
      throw CommandError(trash_failure(io_failure(errno)));
    }
    if (!leads_to(canonical_parent, opened)) throw CommandError(Failure(FailureKind::folder_replaced));
  }
  if (const auto failure = platform.move_to_trash(full)) throw CommandError(trash_failure(*failure));
  if (folder_fd >= 0 && (!leads_to(canonical_parent, opened) || still_holds(folder_fd, name, held))) {
    throw CommandError(Failure(FailureKind::folder_replaced));
  }
}

Reply fs_remove_blocking(const Locator& locate, const Location& location, bool trash, bool empty_folder,
                         SilentCalls::Watch& watch) {
  if (location.path.empty()) throw CommandError(Failure(FailureKind::drive_root));
  const ItemPath item = locate.item(location, Reach::entry);
  // a big tree takes long to delete, the trash may take long to find
  settle_once_answered(watch, {item.path});
  if (empty_folder) {
    remove_empty_folder(parent_of(item.path), name_of(item.path));
  } else if (trash) {
    send_to_trash(locate.platform(), item);
  } else {
    delete_permanently(parent_of(item.path), name_of(item.path));
  }
  return Reply::value(nullptr);
}

Json folder_size_json(const FolderSize& totals) {
  Json reply = Json::object();
  reply["size"] = totals.size;
  reply["files"] = totals.files;
  reply["dirs"] = totals.dirs;
  return reply;
}

Json file_hashes_json(const FileHashes& hashes) {
  Json reply = Json::object();
  reply["sha256"] = hashes.sha256;
  reply["sha1"] = hashes.sha1;
  reply["size"] = hashes.size;
  return reply;
}

// The progress channels are optional: the page's folder sizes in the panels need no figures on the way.
FolderSizeProgress folder_size_progress(const std::optional<ChannelSender>& channel) {
  if (!channel) return {};
  return [&channel](const FolderSize& totals) { channel->send(folder_size_json(totals)); };
}

HashProgress hash_progress(const std::optional<ChannelSender>& channel) {
  if (!channel) return {};
  return [&channel](std::uint64_t bytes) { channel->send(bytes); };
}

}  // namespace

BlockingJob fs_remove(const CoreContext& core, const CommandArgs& args) {
  Location location = Location::read(args);
  const bool trash = args.flag("trash");
  // only an empty folder, for good: rmdir's removal
  const bool empty_folder = args.optional_flag("emptyFolder").value_or(false);
  std::vector<SilentCalls::Place> places{watched_place(core, location)};
  return {std::move(places), [locate = Locator(core), location = std::move(location), trash,
                              empty_folder](SilentCalls::Watch& watch) {
            return fs_remove_blocking(locate, location, trash, empty_folder, watch);
          }};
}

BlockingJob fs_du(const CoreContext& core, const CommandArgs& args) {
  Location location = Location::read(args);
  const std::uint32_t op = args.op("op");
  std::optional<ChannelSender> channel = args.optional_channel("progress");
  return cancellable_job(core, args, std::move(location), op,
                         [channel = std::move(channel)](const std::string& path, const CancelFlag& cancel,
                                                        const SignOfLife& alive) {
                           return folder_size_json(folder_size(path, cancel, folder_size_progress(channel), alive));
                         });
}

BlockingJob fs_hash(const CoreContext& core, const CommandArgs& args) {
  Location location = Location::read(args);
  const std::uint32_t op = args.op("op");
  std::optional<ChannelSender> channel = args.optional_channel("progress");
  return cancellable_job(core, args, std::move(location), op,
                         [channel = std::move(channel)](const std::string& path, const CancelFlag& cancel,
                                                        const SignOfLife& alive) {
                           return file_hashes_json(hash_file(path, cancel, hash_progress(channel), alive));
                         });
}

BlockingJob fs_search(const CoreContext& core, const CommandArgs& args) {
  Location location = Location::read(args);
  std::string pattern = args.text("pattern");
  std::string needle = args.optional_text("needle").value_or("");
  const std::uint32_t op = args.op("op");
  const std::vector<std::string> start = location.path;
  return cancellable_job(core, args, std::move(location), op,
                         [start, pattern = std::move(pattern), needle = std::move(needle), &files = core.files,
                          progress = args.channel("progress")](const std::string& path, const CancelFlag& cancel,
                                                               const SignOfLife& alive) {
                           // each piece a content test reads is a sign of life too
                           AnsweredFileSystem answering(files, alive);
                           const SearchRequest request{path, start, NamePatterns(pattern), needle, answering};
                           const auto send = [&](Json message) { progress.send(std::move(message)); };
                           return search_tree(request, cancel, send, alive);
                         });
}

}  // namespace qv
