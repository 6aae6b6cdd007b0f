// The desktop window with the test commands, held local files, and one more script (the file named by the only
// argument) run in the page when it has loaded, for the end-to-end tests of the window transport.
#include <fstream>
#include <iterator>

#include "platform/process_limits.h"
#include "shell/held_local_files.h"
#include "shell/launch.h"
#include "shell/test_commands.h"
#include "shell/window_shell.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  qv::adopt_process_limits();
  std::ifstream in(argv[1]);
  const std::string script(std::istreambuf_iterator<char>(in), {});
  const auto table = qv::testing::table_with_test_commands();
  qv::WindowStateKeeper keeper(std::nullopt);
  qv::testing::HeldLocalFiles files;
  qv::CoreHost core(table, &files);
  const qv::AppContext context = qv::build_context_on_own_thread(qv::embedded_assets());
  if (!gtk_init_check(nullptr, nullptr)) qv::fail_running("cannot open the display");
  qv::WindowShell shell(context, core, keeper);
  WebKitUserScript* test = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(shell.view()), test);
  webkit_user_script_unref(test);
  shell.open();
  gtk_main();
  qv::exit_now(0);
}
