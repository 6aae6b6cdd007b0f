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

// Resolves locations inside a blocking job, which outlives the call's arguments.
struct Locator {
  std::shared_ptr<AppState> state;
  Platform* platform;

  explicit Locator(const CoreContext& core) : state(core.state), platform(&core.platform) {}
  std::string operator()(const std::string& drive, const Components& path) const {
    return resolve_drive_path(state->drive_table, *platform, drive, path);
  }
};

// "." components are skipped when a location is resolved.
bool names_drive_root(const Components& path) {
  return std::all_of(path.begin(), path.end(), [](const std::string& component) { return component == "."; });
}

// The item's own name: its last component, or "" for a drive root.
std::string item_name(const Components& path) {
  const auto last = std::find_if(path.rbegin(), path.rend(), [](const std::string& c) { return c != "."; });
  return last == path.rend() ? "" : *last;
}

// The source and target of fs_copy and fs_rename.
struct TwoLocations {
  std::string from_drive;
  Components from;
  std::string to_drive;
  Components to;

  explicit TwoLocations(const CommandArgs& args)
      : from_drive(args.text("fd")), from(args.components("fp")), to_drive(args.text("td")), to(args.components("tp")) {}
};

}  // namespace

// Arguments are read into locals first: the first one that cannot be read is the one reported.

BlockingJob fs_list(const CoreContext& core, const CommandArgs& args) {
  std::string drive = args.text("drive");
  Components path = args.components("path");
  return [locate = Locator(core), drive = std::move(drive), path = std::move(path)] {
    return Reply::value(list_folder(locate(drive, path)));
  };
}

BlockingJob fs_stat(const CoreContext& core, const CommandArgs& args) {
  std::string drive = args.text("drive");
  Components path = args.components("path");
  return [locate = Locator(core), drive = std::move(drive), path = std::move(path)] {
    return Reply::value(stat_item(locate(drive, path), item_name(path)));
  };
}

BlockingJob fs_read(const CoreContext& core, const CommandArgs& args) {
  std::string drive = args.text("drive");
  Components path = args.components("path");
  const auto limit = args.optional_count("limit");
  return [locate = Locator(core), drive = std::move(drive), path = std::move(path), limit] {
    return Reply::bytes(read_file(locate(drive, path), limit));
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
  std::string drive = args.text("drive");
  Components path = args.components("path");
  std::string tag = args.text("tag");
  return [locate = Locator(core), drive = std::move(drive), path = std::move(path), tag = std::move(tag)] {
    std::string target = locate(drive, path);
    if (names_drive_root(path) && !target.ends_with('/')) target.push_back('/');
    abort_write(target, tag);
    return Reply::value(nullptr);
  };
}

BlockingJob fs_mkdir(const CoreContext& core, const CommandArgs& args) {
  std::string drive = args.text("drive");
  Components path = args.components("path");
  return [locate = Locator(core), drive = std::move(drive), path = std::move(path)] {
    create_folders(locate(drive, path));
    return Reply::value(nullptr);
  };
}

BlockingJob fs_copy(const CoreContext& core, const CommandArgs& args) {
  TwoLocations where(args);
  const std::uint32_t op = args.op("op");
  ChannelSender progress = args.channel("progress");
  return [locate = Locator(core), where = std::move(where), op, progress = std::move(progress)] {
    const CancelFlag cancel = locate.state->op_registry.get_cancel_flag(op);
    const std::string source = locate(where.from_drive, where.from);
    const std::string target = locate(where.to_drive, where.to);
    if (where.to.empty()) throw CommandError("Invalid path");
    copy_file(source, target, *cancel, [&progress](std::uint64_t bytes) { progress.send(bytes); });
    return Reply::value(nullptr);
  };
}

BlockingJob fs_rename(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), where = TwoLocations(args)] {
    if (where.from.empty() || where.to.empty()) throw CommandError("Invalid path");
    const std::string source = locate(where.from_drive, where.from);
    const std::string target = locate(where.to_drive, where.to);
    return Reply::value(rename_item(source, target));
  };
}

}  // namespace qv
