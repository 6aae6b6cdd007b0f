// quorvastile-serve with the test commands and held local files, for the page's end-to-end tests and the
// server's own. Options before the program's own "--port N": "--idle-ms N" and "--max-connections N" set the
// connection limits; "--own-opener" lets sys_open start the opener found on PATH.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/held_local_files.h"
#include "shell/serve_run.h"
#include "shell/test_commands.h"

int main(int argc, char** argv) {
  qv::testing::HeldLocalFiles files;
  qv::LoopbackTestSetup setup{&files, {}};
  std::vector<char*> rest = {argv[0]};
  bool own_opener = false;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "--idle-ms") == 0) {
      setup.limits.idle_timeout = std::chrono::milliseconds(std::atoll(argv[++i]));
    } else if (i + 1 < argc && std::strcmp(argv[i], "--max-connections") == 0) {
      setup.limits.max_connections = static_cast<std::size_t>(std::atoll(argv[++i]));
    } else if (std::strcmp(argv[i], "--own-opener") == 0) {
      own_opener = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  const auto table = qv::testing::table_with_test_commands(own_opener);
  return qv::run_loopback(static_cast<int>(rest.size()), rest.data(), table, setup);
}
