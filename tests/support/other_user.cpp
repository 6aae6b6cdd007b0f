/*
 * Runs work in a forked child and carries the text it returns back through a pipe. ChildRun owns
 * the child and the read end; wait() collects the text and reaps the child once. The wrappers have
 * the child drop to another user or detach its mounts before the work.
 */
#include "support/other_user.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::testing {

bool can_switch_users() { return ::geteuid() == 0; }

ChildRun::ChildRun(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) {
    outcome_ = "no pipe";
    return;
  }
  child_ = ::fork();
  if (child_ < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    outcome_ = "no fork";
    return;
  }
  if (child_ == 0) {
    ::close(channel[0]);
    std::string outcome;
    try {
      outcome = work();
    } catch (...) {
      outcome = "threw";
    }
    // Loops because a pipe write may take fewer bytes than asked; a failed write leaves the text
    // cut short.
    for (std::size_t at = 0; at < outcome.size();) {
      const ssize_t written = ::write(channel[1], outcome.data() + at, outcome.size() - at);
      if (written <= 0) break;
      at += static_cast<std::size_t>(written);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  from_child_ = channel[0];
}

ChildRun::~ChildRun() { wait(); }

std::string ChildRun::wait() {
  if (child_ <= 0) return outcome_;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(from_child_, buffer, sizeof buffer)) > 0) outcome_.append(buffer, static_cast<std::size_t>(got));
  ::close(from_child_);
  int status = 0;
  ::waitpid(child_, &status, 0);
  // Marks the child reaped, so a later wait() or the destructor answers the stored text without
  // reading again.
  child_ = -1;
  return outcome_;
}

std::function<std::string()> as_user_in_child(uid_t user, const std::function<std::string()>& work) {
  return [user, work] {
    // Groups and gid go before uid: once the uid is no longer root, the process may no longer
    // change them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) {
      return std::string("cannot switch users");
    }
    return work();
  };
}

std::string as_user(uid_t user, const std::function<std::string()>& work) {
  return ChildRun(as_user_in_child(user, work)).wait();
}

std::string in_own_mount_namespace(const std::function<std::string()>& work) {
  return ChildRun([&work] {
    // Making / private recursively keeps the child's mounts from spreading to the test's own
    // namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("no namespace");
    }
    return work();
  }).wait();
}

}  // namespace qv::testing
