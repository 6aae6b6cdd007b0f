#include "lib/file_commands.h"

#include <algorithm>

#include "drives/drives.h"
#include "fsops/file_copy.h"
#include "fsops/file_read.h"
#include "fsops/file_rename.h"
#include "fsops/file_write.h"
#include "fsops/folders.h"
#include "fsops/listing.h"
#include "lib/write_request.h"

namespace qv {
namespace {

using Components = std::vector<std::string>;

// A location as the page names it, read from two arguments (drive first).
struct Location {
  std::string drive;
  Components path;

  explicit Location(const CommandArgs& args, std::string_view drive_key = "drive", std::string_view path_key = "path")
      : drive(args.text(drive_key)), path(args.components(path_key)) {}

  // "." components are skipped when a location is resolved.
  bool is_drive_root() const {
    return std::all_of(path.begin(), path.end(), [](const std::string& component) { return component == "."; });
  }
  // The item's own name: its last component, or "" for a drive root.
  std::string item_name() const {
    const auto last = std::find_if(path.rbegin(), path.rend(), [](const std::string& c) { return c != "."; });
    return last == path.rend() ? "" : *last;
  }
};

// Resolves locations inside a blocking job, which outlives the task that read the arguments.
struct Locator {
  std::shared_ptr<AppState> state;
  Platform* platform;

  explicit Locator(const CoreContext& core) : state(core.state), platform(&core.platform) {}
  std::string operator()(std::string_view drive, const Components& path) const {
    return resolve_drive_path(state->drive_table, *platform, drive, path);
  }
  std::string operator()(const Location& location) const { return (*this)(location.drive, location.path); }
};

}  // namespace

// Arguments are read into locals in their order before the job is made: the first one that cannot be
// read is the one reported.

BlockingJob fs_list(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), where = Location(args)] { return Reply::value(list_folder(locate(where))); };
}

BlockingJob fs_stat(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), where = Location(args)] {
    return Reply::value(stat_item(locate(where), where.item_name()));
  };
}

BlockingJob fs_read(const CoreContext& core, const CommandArgs& args) {
  Location where(args);
  const auto limit = args.optional_count("limit");
  return [locate = Locator(core), where = std::move(where), limit] {
    return Reply::bytes(read_file(locate(where), limit));
  };
}

BlockingJob fs_write(const CoreContext& core, const CommandArgs& args) {
  WriteHeader header = read_write_header(args.call());
  // The call, and with it the body, outlives the job: the piece goes to disk without a copy.
  return [locate = Locator(core), header = std::move(header), data = write_body(args.call())] {
    if (header.path.empty()) throw CommandError("Invalid path");
    write_piece(locate(header.drive, header.path), header.tag, header.piece, data);
    return Reply::value(nullptr);
  };
}

BlockingJob fs_abort_write(const CoreContext& core, const CommandArgs& args) {
  Location where(args);
  std::string tag = args.text("tag");
  return [locate = Locator(core), where = std::move(where), tag = std::move(tag)] {
    std::string target = locate(where);
    if (where.is_drive_root() && !target.ends_with('/')) target.push_back('/');
    abort_write(target, tag);
    return Reply::value(nullptr);
  };
}

BlockingJob fs_mkdir(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), where = Location(args)] {
    create_folders(locate(where));
    return Reply::value(nullptr);
  };
}

BlockingJob fs_copy(const CoreContext& core, const CommandArgs& args) {
  Location from(args, "fd", "fp");
  Location to(args, "td", "tp");
  const std::uint32_t op = args.op("op");
  ChannelSender progress = args.channel("progress");
  return [locate = Locator(core), from = std::move(from), to = std::move(to), op, progress = std::move(progress)] {
    const CancelFlag cancel = locate.state->op_registry.get_cancel_flag(op);
    const std::string source = locate(from);
    const std::string target = locate(to);
    if (to.path.empty()) throw CommandError("Invalid path");
    copy_file(source, target, *cancel, [&progress](std::uint64_t bytes) { progress.send(bytes); });
    return Reply::value(nullptr);
  };
}

BlockingJob fs_rename(const CoreContext& core, const CommandArgs& args) {
  Location from(args, "fd", "fp");
  Location to(args, "td", "tp");
  return [locate = Locator(core), from = std::move(from), to = std::move(to)] {
    if (from.path.empty() || to.path.empty()) throw CommandError("Invalid path");
    const std::string source = locate(from);
    const std::string target = locate(to);
    return Reply::value(rename_item(source, target));
  };
}

}  // namespace qv
