// quorvastile: the desktop program. main only calls run, which assembles the shell and never returns.
#include <gtk/gtk.h>

#include "shell/launch.h"
#include "shell/window_shell.h"

namespace qv {
namespace {

[[noreturn]] void run() {
  // The builder's defaults: the per-run invoke key is drawn with the core host.
  WindowStateKeeper keeper(window_state_path("com.talvern.quorvastile"));
  CoreHost core;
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
