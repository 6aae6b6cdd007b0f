// quorvastile-serve with the test commands, for the page's end-to-end tests.
#include "shell/serve_run.h"
#include "shell/test_commands.h"

int main(int argc, char** argv) {
  const auto table = qv::testing::table_with_test_commands();
  return qv::run_loopback(argc, argv, table);
}
