#include "platform/process_limits.h"

#include <signal.h>
#include <sys/resource.h>

namespace qv {

void adopt_process_limits() {
  struct rlimit descriptors {};
  if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < descriptors.rlim_max) {
    descriptors.rlim_cur = descriptors.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &descriptors);  // a refusal leaves the old limit, which still works
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace qv
