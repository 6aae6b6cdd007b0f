/*
 * Starts programs with posix_spawnp and reaps each one on a detached waiter thread, so callers may
 * wait with a time limit or not at all. spawn_process prepares the spawn setup, starts the waiter,
 * and only then spawns. The waiter blocks on the shared Watch until the spawner publishes the pid
 * or a failed start, calls waitpid, and stores the status for wait_status_for. wait_until_ended
 * and launch_first are built on wait_status_for.
 */
#include "platform/process_launch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

extern char** environ;

namespace qv {

// What the starter and the waiter thread share: the pid once known (or that the start failed), and the wait
// status once reaped.
struct StartedProcess::Watch {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<pid_t> pid;
  bool start_failed = false;
  // Set once by the waiter after waitpid and never cleared.
  std::optional<int> status;
};

namespace {

// The waiter only blocks on the condition variable and in waitpid, so it gets this small stack in
// place of the default.
constexpr std::size_t kWaiterStack = 64 * 1024;

void* reap(void* raw) {
  // Takes over the heap-held shared_ptr that start_waiter handed in, so the Watch stays alive
  // while this thread runs, even after every StartedProcess is gone.
  const std::unique_ptr<std::shared_ptr<StartedProcess::Watch>> owned(
      static_cast<std::shared_ptr<StartedProcess::Watch>*>(raw));
  StartedProcess::Watch& watch = **owned;
  pid_t pid = 0;
  {
    std::unique_lock lock(watch.mutex);
    watch.changed.wait(lock, [&] { return watch.pid.has_value() || watch.start_failed; });
    // A failed spawn leaves no child, so the thread ends without waiting.
    if (watch.start_failed) return nullptr;
    pid = *watch.pid;
  }
  int status = 0;
  // waitpid is retried only when a signal interrupts it; any other error stores status 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::lock_guard lock(watch.mutex);
  watch.status = status;
  watch.changed.notify_all();
  return nullptr;
}

// The waiter exists before the process does, so a process is never started without someone to reap it.
int start_waiter(const std::shared_ptr<StartedProcess::Watch>& watch) {
  pthread_attr_t attributes;
  if (const int error = ::pthread_attr_init(&attributes); error != 0) return error;
  ::pthread_attr_setstacksize(&attributes, kWaiterStack);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // The thread gets a raw pointer to a heap copy of the shared_ptr; when pthread_create fails,
  // handed still owns the copy and frees it.
  auto handed = std::make_unique<std::shared_ptr<StartedProcess::Watch>>(watch);
  pthread_t thread;
  const int error = ::pthread_create(&thread, &attributes, reap, handed.get());
  ::pthread_attr_destroy(&attributes);
  if (error == 0) handed.release();  // the waiter owns it now
  return error;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int prepare(const std::string& working_folder) {
    // Standard input becomes /dev/null; standard output and error are inherited.
    if (int error = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) return error;
    // The core's own descriptors (sockets, open files) are none of the child's business.
    if (int error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return error;
    if (!working_folder.empty()) {
      if (int error = ::posix_spawn_file_actions_addchdir_np(&actions_, working_folder.c_str())) return error;
    }
    // The child gets an empty signal mask and default handling of every signal, whatever the core
    // blocked or ignored (adopt_process_limits ignores SIGXFSZ); a process group of 0 puts it in a
    // new group led by itself.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setsigdefault(&attributes_, &all);
    ::posix_spawnattr_setpgroup(&attributes_, 0);
    return ::posix_spawnattr_setflags(&attributes_,
                                      POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

std::optional<ProgramFailure> ended_badly(const std::string& program, int wait_status) {
  // Example: a process killed by SIGKILL gives signal 9, exit(2) gives exit_status 2, and exit(0)
  // gives nullopt.
  if (WIFSIGNALED(wait_status)) return ProgramFailure{program, 0, 0, WTERMSIG(wait_status)};
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0) {
    return ProgramFailure{program, 0, WEXITSTATUS(wait_status), 0};
  }
  return std::nullopt;
}

std::optional<int> StartedProcess::wait_status_for(std::chrono::milliseconds limit) const {
  std::unique_lock lock(watch_->mutex);
  // Returns as soon as the waiter stores a status; with a limit of 0 it only checks.
  watch_->changed.wait_for(lock, limit, [&] { return watch_->status.has_value(); });
  return watch_->status;
}

std::optional<int> wait_until_ended(const StartedProcess& process, const CancelFlag& stop) {
  // a stop is looked for between short waits for the end
  constexpr std::chrono::milliseconds kStopCheck{50};
  for (;;) {
    if (const std::optional<int> status = process.wait_status_for(kStopCheck)) return status;
    if (cancelled(stop)) return std::nullopt;
  }
}

std::variant<StartedProcess, std::error_code> spawn_process(const SpawnSpec& spec) {
  // An empty argument list is refused before any thread is started.
  if (spec.argv.empty()) return std::make_error_code(std::errc::invalid_argument);
  std::vector<char*> argv;
  // The pointers point into spec's strings, which outlive the spawn; const_cast only fits
  // posix_spawnp's char* parameter.
  for (const std::string& argument : spec.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (const int error = setup.prepare(spec.working_folder)) return std::error_code(error, std::generic_category());
  auto watch = std::make_shared<StartedProcess::Watch>();
  // The waiter is started before the spawn; when it cannot be, nothing is spawned.
  if (const int error = start_waiter(watch)) return std::error_code(error, std::generic_category());

  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
  // The waiter waits on a predicate under this lock, so it sees the pid or the failure whether it
  // reached its wait before this point or after.
  const std::lock_guard lock(watch->mutex);
  if (error != 0) {
    watch->start_failed = true;
    watch->changed.notify_all();
    return std::error_code(error, std::generic_category());
  }
  watch->pid = pid;
  watch->changed.notify_all();
  return StartedProcess(pid, watch);
}

std::optional<ProgramFailure> launch_first(std::span<const std::vector<std::string>> candidates,
                                           std::chrono::milliseconds patience) {
  // With no candidates, this ENOENT failure for an empty program name is returned as it is.
  ProgramFailure last{candidates.empty() ? "" : candidates.back().front(), ENOENT, 0, 0};
  for (const std::vector<std::string>& argv : candidates) {
    auto started = spawn_process(SpawnSpec{argv, ""});
    if (const auto* error = std::get_if<std::error_code>(&started)) {
      last = ProgramFailure{argv.front(), error->value(), 0, 0};
      continue;
    }
    const std::optional<int> status = std::get<StartedProcess>(started).wait_status_for(patience);
    // A candidate still running after patience counts as success, and one that ended is judged by
    // ended_badly; later candidates are tried only when a start fails, never after a started one
    // fails.
    return status ? ended_badly(argv.front(), *status) : std::nullopt;
  }
  return last;
}

}  // namespace qv
