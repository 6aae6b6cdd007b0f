// Work done in a child process: as another local user, for tests of what one user can do to another's files and of
// what an ordinary user can do, or in a mount namespace of its own. Only root can switch users or make a namespace;
// where the test runs as anyone else, tests that need it skip.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace qv::testing {

// The user "nobody" (and its group) on Debian.
inline constexpr uid_t kNobody = 65534;

bool can_switch_users();

// `work` run in a forked child while the test goes on; wait() answers the text it returned ("threw" when it
// threw). `work` runs alone in the child: it must not wait for anything another thread of the test holds.
class ChildRun {
 public:
  explicit ChildRun(const std::function<std::string()>& work);
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;
  // Waits for the child once.
  ~ChildRun();
  std::string wait();

 private:
  pid_t child_ = -1;
  int from_child_ = -1;
  std::string outcome_;
};

// `work` in a child switched to uid and gid `user`, with no other groups ("cannot switch users" when that failed).
std::function<std::string()> as_user_in_child(uid_t user, const std::function<std::string()>& work);

// Runs `work` in a forked child as `user` and answers its text, as ChildRun does.
std::string as_user(uid_t user, const std::function<std::string()>& work);

// Runs `work` in a forked child with a mount namespace of its own, where its mounts stay ("no namespace" when it
// cannot have one), and answers its text, as ChildRun does.
std::string in_own_mount_namespace(const std::function<std::string()>& work);

}  // namespace qv::testing
