// quorvastile-serve: the core and the page on 127.0.0.1 for an ordinary browser.
#include "shell/serve_run.h"

int main(int argc, char** argv) { return qv::run_loopback(argc, argv, qv::command_table()); }
