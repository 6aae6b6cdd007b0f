// xtest_click TITLE X Y COUNT: moves the pointer to (X, Y) inside the top-level window named TITLE and
// presses the left button COUNT times in quick succession (2 is a double-click), through the XTEST
// extension, as a user's mouse would. For the window's end-to-end tests of mouse handling.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/xtest_target.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: xtest_click TITLE X Y COUNT\n");
    return 2;
  }
  const qv::testing::XTestTarget found = qv::testing::open_xtest_target("xtest_click", argv[1]);
  if (found.display == nullptr) return 1;
  Display* display = found.display;
  const Window target = found.window;
  int root_x = 0, root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display, target, DefaultRootWindow(display), std::atoi(argv[2]), std::atoi(argv[3]), &root_x,
                        &root_y, &child);
  XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int click = 0; click < std::atoi(argv[4]); ++click) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  XCloseDisplay(display);
  return 0;
}
