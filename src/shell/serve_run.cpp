/*
 * Starts the loopback server. It reads an optional port from the command line, builds the app
 * context, serves the core on a GLib main loop, and ends the process through exit_now.
 */
#include "shell/serve_run.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "platform/process_limits.h"
#include "shell/launch.h"
#include "shell/loopback_server.h"

namespace qv {
namespace {

std::optional<std::uint16_t> port_option(int argc, char** argv) {
  // With no arguments at all the port is 0, and it is passed on to LoopbackServer as is.
  if (argc == 1) return 0;
  if (argc != 3 || std::strcmp(argv[1], "--port") != 0) return std::nullopt;
  const std::string_view text = argv[2];
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be a number from 0 to 65535. "80x" stops before its end and "70000" is out
  // of range, so both give nothing and the usage line is printed.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

}  // namespace

int run_loopback(int argc, char** argv, std::span<const CommandRow> table, const LoopbackTestSetup& test) {
  adopt_process_limits();
  const auto port = port_option(argc, argv);
  if (!port) {
    std::fprintf(stderr, "usage: quorvastile-serve [--port N]\n");
    return 2;
  }
  const AppContext context = build_context_on_own_thread(embedded_assets());
  try {
    CoreHost core(table, test.local_files);
    LoopbackServer server(context, core, *port, test.limits);
    std::printf("Quorvastile is served at %s\n", server.launch_address().c_str());
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
  } catch (const std::exception& error) {
    fail_running(error.what());
  }
  // After the loop the process ends here, not by a return.
  exit_now(0);
}

}  // namespace qv
