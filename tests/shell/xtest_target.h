// For the tools that press keys and buttons through the XTEST extension, as a user's keyboard and mouse would:
// the display and the program's window on it.
#pragma once

#include <cstdio>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "shell/x11_window.h"

namespace qv::testing {

struct XTestTarget {
  Display* display = nullptr;  // null when the display, its XTEST extension or the window is missing
  Window window = 0;
};

// The window named `title`; what is missing is said on standard error in the name of `tool`.
inline XTestTarget open_xtest_target(const char* tool, const char* title) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "%s: the display has no XTEST extension\n", tool);
    XCloseDisplay(display);
    return {};
  }
  const Window window = find_top_window(display, title);
  if (window == 0) {
    std::fprintf(stderr, "%s: no window named %s\n", tool, title);
    XCloseDisplay(display);
    return {};
  }
  return {display, window};
}

}  // namespace qv::testing
