// xtest_keys [--gap MS] TITLE KEY...: gives the keyboard focus to the top-level window named TITLE and presses each
// KEY in turn through the XTEST extension, as a user's keyboard would, MS milliseconds apart (80 unless given; 0
// types them all at once). A KEY is an X key name ("Tab", "Down", "Return", "F5"), or "code:N" for the key of X key
// code N whatever the layout types there, after any of "ctrl+", "alt+" and "shift+", held while it is pressed. For
// the window's end-to-end tests of keyboard handling.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "shell/xtest_target.h"

namespace {

struct Combo {
  std::vector<KeyCode> held;
  KeyCode key = 0;
};

// 0 when the display has no key for the name.
KeyCode code_of(Display* display, const std::string& name) {
  if (name.rfind("code:", 0) == 0) {
    const long code = std::strtol(name.c_str() + 5, nullptr, 10);
    return code >= 8 && code <= 255 ? static_cast<KeyCode>(code) : 0;
  }
  const KeySym symbol = XStringToKeysym(name.c_str());
  return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

bool parse(Display* display, std::string text, Combo& combo) {
  const struct {
    const char* prefix;
    const char* key;
  } modifiers[] = {{"ctrl+", "Control_L"}, {"alt+", "Alt_L"}, {"shift+", "Shift_L"}};
  for (bool matched = true; matched;) {
    matched = false;
    for (const auto& modifier : modifiers) {
      const std::string prefix = modifier.prefix;
      if (text.rfind(prefix, 0) != 0) continue;
      combo.held.push_back(code_of(display, modifier.key));
      text.erase(0, prefix.size());
      matched = true;
    }
  }
  combo.key = code_of(display, text);
  return combo.key != 0;
}

void press(Display* display, const Combo& combo) {
  for (const KeyCode code : combo.held) XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, combo.key, True, CurrentTime);
  XTestFakeKeyEvent(display, combo.key, False, CurrentTime);
  for (auto it = combo.held.rbegin(); it != combo.held.rend(); ++it) {
    XTestFakeKeyEvent(display, *it, False, CurrentTime);
  }
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long gap_ms = 80;
  if (argc > 2 && std::string(argv[1]) == "--gap") {
    gap_ms = std::strtol(argv[2], nullptr, 10);
    first = 3;
  }
  if (argc < first + 2 || gap_ms < 0) {
    std::fprintf(stderr, "usage: xtest_keys [--gap MS] TITLE KEY...\n");
    return 2;
  }
  const qv::testing::XTestTarget found = qv::testing::open_xtest_target("xtest_keys", argv[first]);
  if (found.display == nullptr) return 1;
  Display* display = found.display;
  std::vector<Combo> combos(static_cast<std::size_t>(argc - first - 1));
  for (int i = first + 1; i < argc; ++i) {
    if (!parse(display, argv[i], combos[static_cast<std::size_t>(i - first - 1)])) {
      std::fprintf(stderr, "xtest_keys: no key %s\n", argv[i]);
      return 2;
    }
  }
  XSetInputFocus(display, found.window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const Combo& combo : combos) {
    press(display, combo);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
  }
  XCloseDisplay(display);
  return 0;
}
