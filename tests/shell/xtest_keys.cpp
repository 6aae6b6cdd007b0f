// xtest_keys TITLE KEY...: gives the keyboard focus to the top-level window named TITLE and presses each key
// (an X key name: F3, Escape, Down, n) in turn through the XTEST extension, as a user's keyboard would. For the
// window's end-to-end tests of keys that must work wherever the page's focus is.
#include <chrono>
#include <cstdio>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "shell/x11_window.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xtest_keys TITLE KEY...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "xtest_keys: the display has no XTEST extension\n");
    return 1;
  }
  const Window target = qv::testing::find_top_window(display, argv[1]);
  if (target == 0) {
    std::fprintf(stderr, "xtest_keys: no window named %s\n", argv[1]);
    return 1;
  }
  XSetInputFocus(display, target, RevertToParent, CurrentTime);
  XSync(display, False);
  for (int i = 2; i < argc; ++i) {
    const KeySym symbol = XStringToKeysym(argv[i]);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0) {
      std::fprintf(stderr, "xtest_keys: no key %s\n", argv[i]);
      return 1;
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    // one key after the other, as typed
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  XCloseDisplay(display);
  return 0;
}
