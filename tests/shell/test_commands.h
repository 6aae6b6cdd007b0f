// Commands that only the test hosts add to the core's table.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "fsops/fs_error.h"
#include "lib/command_table.h"
#include "lib/file_commands.h"
#include "lib/location.h"
#include "lib/streamed_reply.h"

namespace qv::testing {

// `test_channel` {count, progress}: sends `count` numbered messages on the channel, then answers `count`.
inline BlockingJob test_channel(const CoreContext&, const CommandArgs& args) {
  const std::uint64_t count = args.optional_count("count").value_or(0);
  const ChannelSender progress = args.channel("progress");
  return [count, progress] {
    for (std::uint64_t i = 0; i < count; ++i) progress.send(Json(i));
    return Reply::value(Json(count));
  };
}

// `test_wait` {ms}: answers `ms` after waiting that many milliseconds on the blocking pool.
inline BlockingJob test_wait(const CoreContext&, const CommandArgs& args) {
  const std::uint64_t ms = args.optional_count("ms").value_or(0);
  return [ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return Reply::value(Json(ms));
  };
}

// `test_failing_stream` {pieces}: a streamed reply of `pieces` whole pieces whose reading then fails, as a read
// error of fs_read would after its first pieces had gone out.
inline BlockingJob test_failing_stream(const CoreContext& core, const CommandArgs& args) {
  const std::uint64_t pieces = args.optional_count("pieces").value_or(0);
  return [&runtime = core.runtime, pieces] {
    return streamed_reply(runtime, (pieces + 1) * kPieceSize, [pieces](StreamWriter& out) {
      for (std::uint64_t i = 0; i < pieces; ++i) {
        auto piece = out.empty_piece();
        if (!piece) return;
        std::ranges::fill(piece->room(), std::uint8_t{0});
        piece->set_size(kPieceSize);
        out.send(std::move(*piece));
      }
      throw FsError::system(EIO);
    });
  };
}

// `test_until_cancelled` {op, progress}: on the blocking pool, says on the channel that it waits, then waits until
// operation `op` is cancelled, by fs_cancel or because its caller went away, as fs_hash would stop; then prints
// `REPORT {"cancelled":<op>}` and answers the kind cancelled.
inline BlockingJob test_until_cancelled(const CoreContext& core, const CommandArgs& args) {
  const std::uint32_t op = args.op("op");
  return [state = core.state, op, progress = args.channel("progress"), caller = args.call().caller]() -> Reply {
    const CancelFlag cancel = state->op_registry.get_cancel_flag(op);
    stop_when_caller_gone(caller, cancel);
    progress.send(Json(op));
    while (!cancelled(cancel)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state->op_registry.remove_op(op);
    std::printf("REPORT {\"cancelled\":%u}\n", op);
    std::fflush(stdout);
    return Reply::error(Failure(FailureKind::cancelled));
  };
}

// `test_count` {}: how many times it was called before in this run (0 the first time), so that a page loaded
// again can tell itself apart from the one before.
inline Reply test_count(const CoreContext&, const CommandArgs&) {
  static std::atomic<std::uint64_t> calls{0};
  return Reply::value(Json(calls++));
}

// `test_report` {result}: prints "REPORT <result>" on standard output for the test driving the host.
inline Reply test_report(const CoreContext&, const CommandArgs& args) {
  std::printf("REPORT %s\n", args.text("result").c_str());
  std::fflush(stdout);
  return Reply::value(nullptr);
}

// `sys_open` of the test hosts: resolves the location as the core's own does, then prints
// `REPORT {"sys_open":"<absolute path>"}` instead of starting the user's program.
inline BlockingJob recorded_sys_open(const CoreContext& core, const CommandArgs& args) {
  return [locate = Locator(core), where = Location::read(args)] {
    Json report;
    report["sys_open"] = locate(where);
    std::printf("REPORT %s\n", json_text(report).c_str());
    std::fflush(stdout);
    return Reply::value(nullptr);
  };
}

// `fs_list` of the test hosts: a folder that holds an entry named ".held-listing" is listed only once that entry is
// gone, so that a test can hold a panel's listing back while it types, and let it go by removing the entry. A
// listing held so is a slow one, not a silent one: each look at the entry is a sign of life.
inline BlockingJob held_fs_list(const CoreContext& core, const CommandArgs& args) {
  BlockingJob list = fs_list(core, args);
  std::vector<SilentCalls::Place> places = list.places();
  return {std::move(places), [locate = Locator(core), where = Location::read(args),
                              list = std::move(list)](SilentCalls::Watch& watch) {
            std::error_code error;
            std::filesystem::path mark;
            try {
              mark = std::filesystem::path(locate(where)) / ".held-listing";
            } catch (...) {
              return list(watch);  // the listing itself says why the folder cannot be found
            }
            while (std::filesystem::exists(mark, error)) {
              watch.alive();
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return list(watch);
          }};
}

// `own_opener`: sys_open starts the opener found on PATH, as the program does, instead of recording the call.
inline std::vector<CommandRow> table_with_test_commands(bool own_opener = false) {
  std::vector<CommandRow> table(command_table().begin(), command_table().end());
  for (CommandRow& row : table) {
    if (row.name == "sys_open" && !own_opener) row.task = recorded_sys_open;
    if (row.name == "fs_list") row.task = held_fs_list;
  }
  table.push_back({"test_channel", nullptr, test_channel});
  table.push_back({"test_wait", nullptr, test_wait});
  table.push_back({"test_failing_stream", nullptr, test_failing_stream});
  table.push_back({"test_until_cancelled", nullptr, test_until_cancelled});
  table.push_back({"test_report", test_report, nullptr});
  table.push_back({"test_count", test_count, nullptr});
  return table;
}

}  // namespace qv::testing
