#include "lib/file_commands.h"

#include <cerrno>
#include <functional>
#include <utility>

#include "common/name_escape.h"
#include "fsops/crash_notices.h"
#include "fsops/deflated_read.h"
#include "fsops/file_copy.h"
#include "fsops/file_read.h"
#include "fsops/file_rename.h"
#include "fsops/file_write.h"
#include "fsops/folders.h"
#include "fsops/fs_error.h"
#include "fsops/io_failure.h"
#include "fsops/link_copy.h"
#include "fsops/listing.h"
#include "fsops/part_file.h"
#include "lib/command_error.h"
#include "lib/command_failure.h"
#include "lib/answered_file_system.h"
#include "lib/listed_folder.h"
#include "lib/location.h"
#include "lib/streamed_reply.h"
#include "lib/watched_place.h"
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

// The entry of an item of a walk: a folder on its way that is not there is no entry there either.
Json stat_below_root(const Locator& locate, const Location& where) {
  try {
    const ItemPath item = locate.item(where, Reach::entry);
    return stat_item(item.path, where.item_name());
  } catch (const FsError& error) {
    if (error.fault() == FsFault::system && error.os_code() == ENOENT) return nullptr;
    throw;
  }
}

// A write's first piece opens the folder its file goes into, the one the page listed where it names one; the
// later pieces go into that folder, known by the path the page names. `opened` is told where the piece goes before
// it is written. Answers null, or how a name that was to be kept was found taken.
Json write_at(const Locator& locate, dorvex::FileSystem& files, const Location& where, std::string_view tag,
              const WritePiece& piece, std::span<const std::uint8_t> data,
              const std::function<void(const ItemPath&)>& opened) {
  if (where.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
  PartWrites& writes = locate.state().part_writes;
  const ItemPath target = piece.append ? ItemPath::plain(locate.named_path(where)) : locate.item(where, Reach::new_entry);
  opened(target);
  if (write_piece(files, writes, target, tag, piece, data, locate.listed_check(where))) return nullptr;
  return taken_target(target.path, where);
}

}  // namespace

// Arguments are read into locals in their order before the job is made: the first one that cannot be
// read is the one reported.

// The listing names the folder's identity, which the page sends back with commands on what it shows.
BlockingJob fs_list(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  return {{watched_place(core, where)},
          [locate = Locator(core), &files = core.files, where = std::move(where)](SilentCalls::Watch& watch) {
            const ItemPath folder = locate.item(where, Reach::folder);
            const auto identify = [&locate](int fd) {
              return listed_identity(locate.state().drive_table, locate.platform(), fd);
            };
            return Reply::value(list_folder(files, folder.path, {identify, [&watch] { watch.alive(); }}));
          }};
}

BlockingJob fs_stat(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  return {{watched_place(core, where)}, [locate = Locator(core), where = std::move(where)](SilentCalls::Watch&) {
            return Reply::value(stat_below_root(locate, where));
          }};
}

BlockingJob fs_read(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  const auto limit = args.optional_count("limit");
  const auto offset = args.optional_count("offset").value_or(0);
  // An item of a walk that the walk listed as a link is read through it.
  const bool listed_as_link = args.optional_flag("link").value_or(false);
  std::vector<SilentCalls::Place> places{watched_place(core, where)};
  // a small file as a zip entry holds it
  if (const auto level = args.optional_count("deflate")) {
    if (*level < 1 || *level > 9) args.fail("deflate", "a level from 1 to 9");
    return {std::move(places), [locate = Locator(core), where = std::move(where), level = static_cast<int>(*level),
                                listed_as_link](SilentCalls::Watch& watch) {
              const ItemPath item = locate.item(where, Reach::entry);
              FileReading file(item.path, kLargestDeflatedRead + 1, 0, !item.below_root || listed_as_link);
              if (file.expected() > kLargestDeflatedRead) throw CommandError(Failure(FailureKind::too_large));
              Bytes bytes = file.read_rest([&watch] { watch.alive(); });
              watch.settled();  // the rest is the processor's work
              return Reply::bytes(deflated_reply(std::move(bytes), level));
            }};
  }
  // a link's own text (as a zip stores a link), never what it leads to
  if (args.optional_flag("linkText").value_or(false)) {
    return {std::move(places), [locate = Locator(core), where = std::move(where)](SilentCalls::Watch&) {
              const std::string text = read_link_text(locate.item(where, Reach::entry).path);
              return Reply::bytes(Bytes(text.begin(), text.end()));
            }};
  }
  return {std::move(places), [locate = Locator(core), &runtime = core.runtime, where = std::move(where), limit, offset,
                              listed_as_link](SilentCalls::Watch& watch) {
            const auto not_enough_memory = [name = where.item_name()] {
              return CommandError(Failure(FailureKind::no_memory, Json::object({{"name", name}})));
            };
            try {
              const ItemPath item = locate.item(where, Reach::entry);
              auto file = std::make_shared<FileReading>(item.path, limit, offset, !item.below_root || listed_as_link);
              watch.alive();
              if (file->expected() <= kPieceSize) return Reply::bytes(file->read_rest());
              // Larger files go out piece by piece while they are read: the core never holds more than a few
              // pieces. The file has answered; the watch ends as the reply goes.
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
          }};
}

BlockingJob fs_write(const CoreContext& core, const CommandArgs& args) {
  WriteHeader header = read_write_header(args.call());
  std::vector<SilentCalls::Place> places{watched_place(core, header.target)};
  // The call, and with it the body, outlives the job: the piece goes to disk without a copy.
  return {std::move(places), [locate = Locator(core), &files = core.files, header = std::move(header),
                              data = write_body(args.call())](SilentCalls::Watch& watch) {
            return Reply::value(write_at(locate, files, header.target, header.tag, header.piece, data,
                                         [&](const ItemPath& target) {
                                           // Its flush may rightly take long on a slow disk. A piece after the
                                           // first goes to a part file the file system has made: it has answered.
                                           if (header.piece.append) {
                                             watch.settled();
                                           } else {
                                             settle_once_answered(watch, {target.path});
                                           }
                                         }));
          }};
}

// A small file comes whole, in one piece: its tag names no write that later pieces continue.
constexpr std::string_view kWholeFileTag = "wholefile";

BlockingJob fs_write_files(const CoreContext& core, const CommandArgs& args) {
  std::vector<SmallFile> files = read_small_files(args.call());
  // the files of one call go into one folder, or a few in one tree: the first one's place stands for them
  std::vector<SilentCalls::Place> places;
  if (!files.empty()) places.push_back(watched_place(core, files.front().target));
  return {std::move(places), [locate = Locator(core), &files_system = core.files, files = std::move(files),
                              data = write_body(args.call())](SilentCalls::Watch& watch) {
            Json answers = Json::array();
            std::size_t at = 0;
            bool settled = false;
            const auto answered = [&](const ItemPath& target) {
              if (!std::exchange(settled, true)) settle_once_answered(watch, {target.path});
            };
            for (const SmallFile& file : files) {
              const auto bytes = data.subspan(at, file.size);
              at += file.size;
              try {
                answers.push_back(write_at(locate, files_system, file.target, kWholeFileTag, file.piece, bytes, answered));
              } catch (const std::exception& error) {
                // one file's failure is its own answer; the files after it are still written
                const auto failure = command_failure(error);
                if (!failure) throw;
                answers.push_back(Json{{"failure", failure->json()}});
              }
            }
            return Reply::value(std::move(answers));
          }};
}

BlockingJob fs_abort_write(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  std::string tag = args.text("tag");
  std::vector<SilentCalls::Place> places{watched_place(core, where)};
  return {std::move(places), [locate = Locator(core), &files = core.files, where = std::move(where),
                              tag = std::move(tag)](SilentCalls::Watch&) {
            abort_write(files, locate.state().part_writes, locate(where), tag);
            return Reply::value(nullptr);
          }};
}

BlockingJob fs_mkdir(const CoreContext& core, const CommandArgs& args) {
  Location where = Location::read(args);
  std::optional<mode_t> mode;
  if (const auto bits = args.optional_count("mode")) mode = static_cast<mode_t>(*bits);
  const std::optional<std::uint64_t> mtime = args.optional_count("mtime");
  std::vector<SilentCalls::Place> places{watched_place(core, where)};
  return {std::move(places), [locate = Locator(core), &files = core.files, where = std::move(where), mode,
                              mtime](SilentCalls::Watch&) {
            const ItemPath folder = locate.item(where, Reach::new_entry);
            create_folders(folder.path);
            if (mode || mtime) set_folder_state(files, folder.path, mode, mtime);
            return Reply::value(nullptr);
          }};
}

BlockingJob fs_copy(const CoreContext& core, const CommandArgs& args) {
  Location from = Location::read(args, "fd", "fp", "fm", "fr", "fl");
  Location to = Location::read(args, "td", "tp", "tm", "tr", "tl");
  const std::uint32_t op = args.op("op");
  ChannelSender progress = args.channel("progress");
  const WhenTaken taken = when_taken(args);
  std::vector<SilentCalls::Place> places{watched_place(core, from), watched_place(core, to)};
  return {std::move(places), [locate = Locator(core), &files = core.files, from = std::move(from), to = std::move(to),
                              op, progress = std::move(progress), taken,
                              caller = args.call().caller](SilentCalls::Watch& watch) {
            const CancelFlag cancel = locate.state().op_registry.get_cancel_flag(op);
            stop_when_caller_gone(caller, cancel);
            if (to.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
            const ItemPath source = locate.item(from, Reach::entry);
            watch.looking_at(1);
            const ItemPath target = locate.item(to, Reach::new_entry);
            // the first answer settles the write: its flush may rightly take long on a slow disk
            AnsweredFileSystem settling(files, [&watch] { watch.settled(); });
            const auto send = [&progress](std::uint64_t bytes) { progress.send(bytes); };
            if (!copy_file(settling, source.path, target, cancel, send, taken)) {
              return Reply::value(taken_target(target.path, to));
            }
            return Reply::value(nullptr);
          }};
}

BlockingJob fs_rename(const CoreContext& core, const CommandArgs& args) {
  Location from = Location::read(args, "fd", "fp", "fm", "fr", "fl");
  Location to = Location::read(args, "td", "tp", "tm", "tr", "tl");
  const WhenTaken taken = when_taken(args);
  // a rename stays on one file system
  std::vector<SilentCalls::Place> places{watched_place(core, from)};
  return {std::move(places), [locate = Locator(core), from = std::move(from), to = std::move(to),
                              taken](SilentCalls::Watch&) {
            if (from.path.empty() || to.path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
            const ItemPath source = locate.item(from, Reach::entry);
            const ItemPath target = locate.item(to, Reach::new_entry);
            return Reply::value(rename_item(source.path, target.path, taken));
          }};
}

BlockingJob fs_restored(const CoreContext& core, const CommandArgs&) {
  return [started = core.state->restored_at_start] {
    if (started.valid()) started.wait();
    Json answer = Json::array();
    for (const WaitingNotice& waiting : take_crash_notices()) {
      Json told = Json::object();
      told["id"] = waiting.id;
      told["path"] = escape_name(waiting.notice.target);
      told["failure"] = waiting.notice.failure ? fs_failure(*waiting.notice.failure).json() : Json(nullptr);
      answer.push_back(std::move(told));
    }
    return Reply::value(std::move(answer));
  };
}

BlockingJob fs_restored_shown(const CoreContext&, const CommandArgs& args) {
  std::optional<std::vector<std::string>> ids = args.optional_texts("ids");
  if (!ids) args.fail("ids", "a sequence");
  return [ids = std::move(*ids)] {
    for (const std::string& id : ids) crash_notice_shown(id);
    return Reply::value(nullptr);
  };
}

}  // namespace qv
