#include "lib/file_commands.h"

#include "fsops/file_copy.h"
#include "fsops/file_read.h"
#include "fsops/file_rename.h"
#include "fsops/file_write.h"
#include "fsops/folders.h"
#include "fsops/listing.h"
#include "fsops/part_file.h"
#include "lib/command_error.h"
#include "lib/command_failure.h"
#include "lib/location.h"
#include "lib/streamed_reply.h"
#include "lib/write_request.h"

namespace qv {
namespace {

// How a copy, a write or a rename that was asked to keep a taken name says so: the entry found there (null
// when it went away meanwhile), so the page can ask about it with its figures.
Json taken_target(const std::string& target, const Location& where) {
  Json answer = Json::object();
  answer["exists"] = stat_item(target, where.item_name());
  return answer;
}

WhenTaken when_taken(const CommandArgs& args) {
  return args.optional_flag("replace").value_or(true) ? WhenTaken::replace : WhenTaken::keep;
}

}  // namespace

// Arguments are read into locals in their order before the job is made: the first one that cannot be
// read is the one reported.

BlockingJob fs_list(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), &files = core.files, where = Location::read(args)] {
    return Reply::value(list_folder(files, locate(where)));
  };
}

BlockingJob fs_stat(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), where = Location::read(args)] {
    return Reply::value(stat_item(locate(where), where.item_name()));
  };
}

BlockingJob fs_read(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  const auto limit = args.optional_count("limit");
  const auto offset = args.optional_count("offset").value_or(0);
  return [locate = Locator(core), &runtime = core.runtime, where = std::move(where), limit, offset] {
    const auto not_enough_memory = [name = where.item_name()] {
      return CommandError(Failure(FailureKind::no_memory, Json::object({{"name", name}})));
    };
    try {
      auto file = std::make_shared<FileReading>(locate(where), limit, offset);
      if (file->expected() <= kPieceSize) return Reply::bytes(file->read_rest());
      // Larger files go out piece by piece while they are read: the core never holds more than a few pieces.
      return streamed_reply(runtime, file->expected(), [file, not_enough_memory](StreamWriter& out) {
        try {
          while (auto piece = out.empty_piece()) {
            piece->set_size(file->read_into(piece->room()));
            if (piece->bytes().empty()) return;
            out.send(std::move(*piece));
          }
        } catch (const std::bad_alloc&) {
          throw not_enough_memory();
        }
      });
    } catch (const std::bad_alloc&) {
      throw not_enough_memory();
    }
  };
}

BlockingJob fs_write(const CoreContext& core, const CommandArgs& args) {
  WriteHeader header = read_write_header(args.call());
  // The call, and with it the body, outlives the job: the piece goes to disk without a copy.
  return [locate = Locator(core), &files = core.files, header = std::move(header), data = write_body(args.call())] {
    if (header.target.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
    const std::string target = locate(header.target);
    if (!write_piece(files, locate.state().part_writes, target, header.tag, header.piece, data)) {
      return Reply::value(taken_target(target, header.target));
    }
    return Reply::value(nullptr);
  };
}

// A small file comes whole, in one piece: its tag names no write that later pieces continue.
constexpr std::string_view kWholeFileTag = "wholefile";

BlockingJob fs_write_files(const CoreContext& core, const CommandArgs& args) {
  std::vector<SmallFile> files = read_small_files(args.call());
  return [locate = Locator(core), &files_system = core.files, files = std::move(files), data = write_body(args.call())] {
    Json answers = Json::array();
    std::size_t at = 0;
    for (const SmallFile& file : files) {
      const auto bytes = data.subspan(at, file.size);
      at += file.size;
      try {
        if (file.target.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
        const std::string target = locate(file.target);
        const bool written = write_piece(files_system, locate.state().part_writes, target, kWholeFileTag, file.piece, bytes);
        answers.push_back(written ? Json(nullptr) : taken_target(target, file.target));
      } catch (const std::exception& error) {
        // one file's failure is its own answer; the files after it are still written
        const auto failure = command_failure(error);
        if (!failure) throw;
        answers.push_back(Json{{"failure", failure->json()}});
      }
    }
    return Reply::value(std::move(answers));
  };
}

BlockingJob fs_abort_write(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  std::string tag = args.text("tag");
  return [locate = Locator(core), &files = core.files, where = std::move(where), tag = std::move(tag)] {
    abort_write(files, locate.state().part_writes, locate(where), tag);
    return Reply::value(nullptr);
  };
}

BlockingJob fs_mkdir(const CoreContext& core, const CommandArgs& args) {
  const std::optional<std::uint64_t> mode = args.optional_count("mode");
  return [locate = Locator(core), where = Location::read(args), mode] {
    const std::string path = locate(where);
    create_folders(path);
    if (mode) set_folder_mode(path, static_cast<mode_t>(*mode));
    return Reply::value(nullptr);
  };
}

BlockingJob fs_copy(const CoreContext& core, const CommandArgs& args) {
  Location from = Location::read(args, "fd", "fp", "fm");
  Location to = Location::read(args, "td", "tp", "tm");
  const std::uint32_t op = args.op("op");
  ChannelSender progress = args.channel("progress");
  const WhenTaken taken = when_taken(args);
  return [locate = Locator(core), &files = core.files, from = std::move(from), to = std::move(to), op,
          progress = std::move(progress), taken, caller = args.call().caller] {
    const CancelFlag cancel = locate.state().op_registry.get_cancel_flag(op);
    stop_when_caller_gone(caller, cancel);
    if (to.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
    const std::string source = locate(from);
    const std::string target = locate(to);
    const auto send = [&progress](std::uint64_t bytes) { progress.send(bytes); };
    if (!copy_file(files, source, target, cancel, send, taken)) return Reply::value(taken_target(target, to));
    return Reply::value(nullptr);
  };
}

BlockingJob fs_rename(const CoreContext& core, const CommandArgs& args) {
  Location from = Location::read(args, "fd", "fp", "fm");
  Location to = Location::read(args, "td", "tp", "tm");
  const WhenTaken taken = when_taken(args);
  return [locate = Locator(core), from = std::move(from), to = std::move(to), taken] {
    if (from.path.empty() || to.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
    const std::string source = locate(from);
    const std::string target = locate(to);
    return Reply::value(rename_item(source, target, taken));
  };
}

}  // namespace qv
