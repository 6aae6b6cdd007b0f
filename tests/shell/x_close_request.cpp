// x_close_request TITLE: asks the top-level window named TITLE to close, as a window manager does for its close
// button or Alt+F4. For the window's end-to-end tests.
#include <cstdio>

#include "shell/x11_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x_close_request TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const Window window = qv::testing::find_top_window(display, argv[1]);
  if (window == 0) {
    std::fprintf(stderr, "x_close_request: no window named %s\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  qv::testing::ask_to_close(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
