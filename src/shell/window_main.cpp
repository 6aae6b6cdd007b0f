// quorvastile: the desktop program. main only calls run, which assembles the shell and never returns.
#include <gtk/gtk.h>

#include "platform/process_limits.h"
#include "shell/launch.h"
#include "shell/window_shell.h"

namespace qv {
namespace {

[[noreturn]] void run() {
  adopt_process_limits();
  // The per-run invoke key, the one AppState and dispatch_command come with the core host.
  CoreHost core;
  WindowStateKeeper keeper(window_state_path(kAppIdentifier));
  const AppContext context = build_context_on_own_thread(embedded_assets());
  if (!gtk_init_check(nullptr, nullptr)) fail_running("cannot open the display");
  try {
    WindowShell shell(context, core, keeper);
    shell.open();
    gtk_main();
  } catch (const std::exception& error) {
    fail_running(error.what());
  }
  keeper.save();
  exit_now(0);
}

}  // namespace
}  // namespace qv

int main() { qv::run(); }
