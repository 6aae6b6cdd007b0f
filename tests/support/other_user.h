// Work done as another local user, in a child process: for tests of what one user can do to another's files, and
// of what an ordinary user can do. Only root can switch users; where the test runs as anyone else, tests that
// need it skip.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace qv::testing {

// The user "nobody" (and its group) on Debian.
inline constexpr uid_t kNobody = 65534;

bool can_switch_users();

// Runs `work` in a forked child as uid and gid `user`, with no other groups, and answers the text it returned
// ("cannot switch users" when that failed, "threw" when it threw). `work` runs alone in the child: it must not
// wait for anything another thread of the test holds.
std::string as_user(uid_t user, const std::function<std::string()>& work);

}  // namespace qv::testing
