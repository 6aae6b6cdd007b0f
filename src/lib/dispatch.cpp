#include "lib/dispatch.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "common/wiping_parse.h"
#include "lib/batch_lanes.h"
#include "lib/command_failure.h"

namespace qv {
namespace {

// Direct commands take a few small fields; up to this size their arguments are read on the main thread.
constexpr std::size_t kLargestDirectArgumentsInPlace = 8 << 10;

// Names are compared exactly; the table is short enough that a walk beats any index.
const CommandRow* select_command(std::span<const CommandRow> table, std::string_view name) {
  for (const CommandRow& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// A fault of the program, not a failure some layer foresaw: told as it happened.
Failure panic(std::uint64_t task, const char* what) {
  if (what == nullptr || *what == '\0') return Failure::fault("task " + std::to_string(task) + " panicked");
  return Failure::fault("task " + std::to_string(task) + " panicked with message " + json_text(Json(what)));
}

Reply run_job(const BlockingJob& job, SilentCalls::Watch& watch, std::uint64_t task) {
  try {
    return job(watch);
  } catch (const std::exception& error) {
    if (auto failure = command_failure(error)) return Reply::error(std::move(*failure));
    return Reply::error(panic(task, error.what()));
  } catch (...) {
    return Reply::error(panic(task, nullptr));
  }
}

Failure not_found_command(const std::string& name) { return Failure::fault("Command " + name + " not found"); }

// Puts the parsed arguments into the call; false when they are not JSON (the call is then answered). The text and
// the parser's copies are wiped: they may hold a password, which from now on only the parsed member holds
// (CommandArgs::secret).
bool parse_arguments(CommandCall& call, std::string& text) {
  if (text.empty()) return true;
  Json arguments = parse_wiping(text);
  if (arguments.is_discarded()) {
    call.responder.reply(Reply::error(Failure::fault("invalid JSON arguments for command `" + call.name + "`")));
    return false;
  }
  call.body = std::move(arguments);
  return true;
}

// A direct command, or a waiting one, which answers later through the call's responder.
void run_direct(const CommandRow& row, const CoreContext& core, CommandCall& call) {
  try {
    if (row.waiting != nullptr) return row.waiting(core, CommandArgs(call));
    call.responder.reply(row.direct(core, CommandArgs(call)));
  } catch (const std::exception& error) {
    auto failure = command_failure(error);
    if (!failure) throw;
    call.responder.reply(Reply::error(std::move(*failure)));
  }
}

// A direct command whose arguments are still text: at once when they are small, else on the argument pool, so
// that a large body (however nested) holds no other call. Its work takes the state's locks, as on the main thread.
void run_direct_text(const CommandRow& row, const CoreContext& core, CommandCall call, std::string arguments) {
  if (arguments.size() <= kLargestDirectArgumentsInPlace) {
    if (parse_arguments(call, arguments)) run_direct(row, core, call);
    return;
  }
  core.runtime.spawn([&row, core, call = std::move(call), arguments = std::move(arguments)]() mutable {
    if (parse_arguments(call, arguments)) run_direct(row, core, call);
  });
}

// The call's disk work; nullopt when its arguments cannot be read, which is then its answer.
std::optional<BlockingJob> make_job(const CommandRow& row, const CoreContext& core, CommandCall& call) {
  try {
    return row.task(core, CommandArgs(call));
  } catch (const std::exception& error) {
    auto failure = command_failure(error);
    if (!failure) throw;
    call.responder.reply(Reply::error(std::move(*failure)));
    return std::nullopt;
  }
}

using SharedWatch = std::shared_ptr<SilentCalls::Watch>;
using WatchedRun = std::function<void(SharedWatch)>;

// Runs the call's job with its watch on a blocking job of its own: at once when the job names no place or its
// places let it start now, else once they do, unless they tell the call at once.
void run_when_places_allow(const CoreContext& core, const std::shared_ptr<const BlockingJob>& job,
                           const Responder& responder, const WatchedRun& run) {
  const auto spawn = [&runtime = core.runtime, run](SharedWatch watch) {
    runtime.spawn_blocking([run, watch = std::move(watch)] { run(watch); });
  };
  if (job->places().empty()) return spawn(std::make_shared<SilentCalls::Watch>());
  auto watch = core.state->silent_calls.admit(job->places(), responder, [spawn](std::unique_ptr<SilentCalls::Watch> w) {
    if (w) spawn(std::move(w));
  });
  if (watch) spawn(std::move(watch));
}

// The job's watch once its places let it start, waited for on this thread; null once they told the call.
SharedWatch watch_when_places_allow(const CoreContext& core, const BlockingJob& job, const Responder& responder) {
  if (job.places().empty()) return std::make_shared<SilentCalls::Watch>();
  auto decided = std::make_shared<std::promise<SharedWatch>>();
  auto watch = core.state->silent_calls.admit(job.places(), responder, [decided](std::unique_ptr<SilentCalls::Watch> w) {
    decided->set_value(std::move(w));
  });
  return watch ? SharedWatch(std::move(watch)) : decided->get_future().get();
}

void run_task(const CommandRow& row, const CoreContext& core, const std::shared_ptr<CommandCall>& call) {
  const std::uint64_t task = core.runtime.next_task_number();
  auto made = make_job(row, core, *call);
  if (!made) return;
  const auto job = std::make_shared<const BlockingJob>(std::move(*made));
  // The call stays alive until its job has replied, so a job may read a raw body without copying it.
  run_when_places_allow(core, job, call->responder,
                        [job, call, task](SharedWatch watch) { call->responder.reply(run_job(*job, *watch, task)); });
}

// One task call of a batch, run to its end on the lane that takes it: arguments, job, reply. It starts once the
// batch's caller has taken most of the answers before it; a call that waits for its places holds its lane.
std::function<void()> lane_call(const CommandRow& row, std::shared_ptr<const CoreContext> core, CommandCall call,
                                std::string arguments) {
  return [&row, core = std::move(core), call = std::move(call), arguments = std::move(arguments)]() mutable {
    if (call.caller) call.caller->wait_for_reader();
    if (!parse_arguments(call, arguments)) return;
    const std::uint64_t task = core->runtime.next_task_number();
    // The call outlives its job here too: it is this function's own.
    auto job = make_job(row, *core, call);
    if (!job) return;
    const SharedWatch watch = watch_when_places_allow(*core, *job, call.responder);
    if (!watch) return;
    Reply reply = run_job(*job, *watch, task);
    // Counted before the transport can have taken any of it.
    if (call.caller && reply.ok() && reply.is_bytes()) call.caller->answered(reply.data().size());
    call.responder.reply(std::move(reply));
  };
}

}  // namespace

bool dispatch_from_table(std::span<const CommandRow> table, const CoreContext& core, CommandCall& call) {
  const CommandRow* row = select_command(table, call.name);
  if (row == nullptr) return false;
  if (row->task == nullptr) {
    run_direct(*row, core, call);
    return true;
  }
  auto owned = std::make_shared<CommandCall>(std::move(call));
  // The context is copied: it must outlive the dispatching frame.
  core.runtime.spawn([row, core, owned] { run_task(*row, core, owned); });
  return true;
}

bool dispatch_command(const CoreContext& core, CommandCall& call) {
  return dispatch_from_table(command_table(), core, call);
}

void dispatch_once_from_table(std::span<const CommandRow> table, const CoreContext& core, CommandCall call) {
  if (!dispatch_from_table(table, core, call)) call.responder.reply(Reply::error(not_found_command(call.name)));
}

void dispatch_json_from_table(std::span<const CommandRow> table, const CoreContext& core, CommandCall call,
                              std::string arguments) {
  const CommandRow* row = select_command(table, call.name);
  if (row == nullptr) return call.responder.reply(Reply::error(not_found_command(call.name)));
  if (row->task == nullptr) return run_direct_text(*row, core, std::move(call), std::move(arguments));
  auto owned = std::make_shared<CommandCall>(std::move(call));
  core.runtime.spawn([row, core, owned, arguments = std::move(arguments)]() mutable {
    if (parse_arguments(*owned, arguments)) run_task(*row, core, owned);
  });
}

void dispatch_json_batch_from_table(std::span<const CommandRow> table, const CoreContext& core,
                                    std::vector<JsonCall> calls) {
  std::vector<std::function<void()>> tasks;
  std::shared_ptr<const CoreContext> shared_core;
  for (JsonCall& each : calls) {
    const CommandRow* row = select_command(table, each.call.name);
    if (row == nullptr) {
      each.call.responder.reply(Reply::error(not_found_command(each.call.name)));
    } else if (row->task == nullptr) {
      run_direct_text(*row, core, std::move(each.call), std::move(each.arguments));
    } else {
      if (!shared_core) shared_core = std::make_shared<const CoreContext>(core);
      tasks.push_back(lane_call(*row, shared_core, std::move(each.call), std::move(each.arguments)));
    }
  }
  run_on_lanes(core.runtime, std::move(tasks));
}

void dispatch_command_once(const CoreContext& core, CommandCall call) {
  dispatch_once_from_table(command_table(), core, std::move(call));
}

}  // namespace qv
