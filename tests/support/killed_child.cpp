/*
 * Forks a child that arms a SIGKILL before a chosen file system call and runs the work through
 * that file system, then reports how the child ended; copy_killed_half_way reads from that whether
 * the kill landed.
 */
#include "support/killed_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/job_control.h"
#include "fsops/file_copy.h"

namespace qv::testing {

int run_killed_before(FaultyFileSystem& files, FaultyFileSystem::Call call, unsigned nth,
                      const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // The child leaves only through _exit, so the test process's exit handlers and buffered output
  // are not run a second time there.
  if (child == 0) {
    // Resets the counts in the child, so nth counts only the work's own calls.
    files.fail({});
    if (nth != 0) files.before(call, nth, [] { ::raise(SIGKILL); });
    try {
      work();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

bool copy_killed_half_way(const std::filesystem::path& source, const std::filesystem::path& target) {
  FaultyFileSystem files;
  // the first cut is the kept copy's, the second the file's
  const int status = run_killed_before(files, FaultyFileSystem::Call::ftruncate, 2, [&] {
    const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
    copy_file(files, source.string(), ItemPath::plain(target.string()), cancel, [](std::uint64_t) {});
  });
  // False when the copy finished or threw before the second cut was reached.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace qv::testing
