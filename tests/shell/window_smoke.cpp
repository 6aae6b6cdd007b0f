// The desktop program under its own Xvfb: the window's pictures have the page's colour until its layout shows,
// the window opens centred at its configured size, the page calls fs_info, the window is moved, resized and
// closed, .window-state.json is written, and the next start restores that place and size. Works as root without
// a display of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/patience.h"
#include "support/temp_dir.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include "shell/x11_window.h"

extern char** environ;

namespace {

using qv::testing::ask_to_close;
using qv::testing::kPatience;

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int output = -1;  // the read end of the child's standard error (or its display number pipe)

  Child() = default;
  Child(Child&& other) noexcept : pid(std::exchange(other.pid, -1)), output(std::exchange(other.output, -1)) {}
  Child& operator=(Child&& other) noexcept {
    std::swap(pid, other.pid);
    std::swap(output, other.output);
    return *this;
  }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (output >= 0) ::close(output);
  }
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
};

// Starts `argv` with `env`; `out_fd` of the child (with standard output when it is standard error) goes
// into a pipe whose read end the Child keeps.
Child start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], out_fd);
  if (out_fd == 2) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);  // GLib writes debug lines to stdout
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Child child;
  const int failed = ::posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  child.output = pipe_fds[0];
  if (failed != 0) {
    child.pid = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
  return child;
}

// Reads the child's output until it holds `wanted`.
bool read_until(Child& child, const std::string& wanted, std::string& seen) {
  const auto end = Clock::now() + kPatience;
  while (seen.find(wanted) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd poll_fd{child.output, POLLIN, 0};
    if (::poll(&poll_fd, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(child.output, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

struct Geometry {
  int x, y, width, height;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

Window find_window(Display* display, const char* title) {
  const auto end = Clock::now() + kPatience;
  while (Clock::now() < end) {
    const Window found = qv::testing::find_top_window(display, title);
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

Geometry geometry(Display* display, Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  int x = 0;
  int y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// The pictures a top-level window shows until the page's layout is in it: every top-level window is watched for
// damage from its creation on, and each damage to the named one, once it is mapped, is a picture of it. A
// picture of one colour is the window's or the page's background; the default skin's layout is the first picture
// whose top and bottom differ (its gradient). The server is held while the pixels are read, so no later picture
// can come first. Made before the program starts.
class EarlyPictures {
 public:
  explicit EarlyPictures(Display* display) : display_(display) {
    // Windows come and go while they are watched: a call on one that is gone is no failure of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int error_base = 0;
    watching_ = XDamageQueryExtension(display_, &damage_event_, &error_base);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }

  // The colours ("#rrggbb") of the pictures of the window named `title` before its first picture of the layout,
  // in order; the last element is "layout" once the layout showed (else the window or the layout never came).
  std::vector<std::string> colours_until_layout(const char* title) {
    if (!watching_) return {"no damage extension"};
    std::vector<std::string> colours;
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
      if (XPending(display_) == 0) {
        pollfd poll_fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&poll_fd, 1, 100);
        continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display_)) {
        XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (event.type == damage_event_ + XDamageNotify) {
        const auto picture = read_picture(*reinterpret_cast<const XDamageNotifyEvent*>(&event), title);
        if (!picture) continue;
        if (picture->top != picture->bottom) {
          colours.push_back("layout");
          return colours;
        }
        colours.push_back(picture->top);
      }
    }
    return colours;
  }

 private:
  struct Picture {
    std::string top, bottom;
  };

  static std::string colour_at(Drawable drawable, Display* display, int x, int y) {
    XImage* image = XGetImage(display, drawable, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return "";
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    char text[8];
    std::snprintf(text, sizeof text, "#%02lx%02lx%02lx", (pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255);
    return text;
  }

  std::optional<Picture> read_picture(const XDamageNotifyEvent& damaged, const char* title) {
    XGrabServer(display_);
    XWindowAttributes attributes;
    char* name = nullptr;
    std::optional<Picture> picture;
    if (XGetWindowAttributes(display_, damaged.drawable, &attributes) && attributes.map_state == IsViewable &&
        XFetchName(display_, damaged.drawable, &name) && name != nullptr && std::string(name) == title) {
      const int x = attributes.width / 2;
      picture = Picture{colour_at(damaged.drawable, display_, x, 2),
                        colour_at(damaged.drawable, display_, x, attributes.height - 3)};
    }
    if (name != nullptr) XFree(name);
    XDamageSubtract(display_, damaged.damage, None, None);
    XUngrabServer(display_);
    XSync(display_, False);
    return picture;
  }

  Display* display_;
  bool watching_ = false;
  int damage_event_ = 0;
};

class WindowSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = start({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, base_env(), 3);
    std::string number;
    ASSERT_TRUE(read_until(xvfb_, "\n", number)) << "Xvfb did not start";
    display_name_ = ":" + number.substr(0, number.find('\n'));
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  std::vector<std::string> base_env() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") && !entry.starts_with("XDG_")) {
        env.push_back(entry);
      }
    }
    return env;
  }

  Child start_program() {
    auto env = base_env();
    env.push_back("DISPLAY=" + display_name_);
    env.push_back("XDG_CONFIG_HOME=" + (home_.path() / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home_.path() / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home_.path() / "cache").string());
    env.push_back("G_MESSAGES_DEBUG=quorvastile");
    return start({QV_WINDOW_PROGRAM}, env, 2);
  }

  std::filesystem::path state_file() const {
    return home_.path() / "config" / "com.talvern.quorvastile" / ".window-state.json";
  }

  qv::testing::TempDir home_;
  Child xvfb_;
  std::string display_name_;
  Display* display_ = nullptr;
};

TEST_F(WindowSmoke, OpensCallsTheCoreClosesAndRestoresItsPlace) {
  std::string log;
  {
    EarlyPictures early(display_);
    Child program = start_program();
    // The window paints the page's colour itself, and the page shows that colour until its skin is painted: no
    // frame of the theme's grey, nor of another colour, before the layout.
    const auto colours = early.colours_until_layout("Quorvastile");
    ASSERT_GE(colours.size(), 2u) << ::testing::PrintToString(colours);
    EXPECT_EQ(colours.back(), "layout") << ::testing::PrintToString(colours);
    for (std::size_t i = 0; i + 1 < colours.size(); ++i) EXPECT_EQ(colours[i], "#04091c") << "picture " << i;
    ASSERT_TRUE(read_until(program, "command fs_info", log) && read_until(program, "answered ok", log)) << log;
    const Window window = find_window(display_, "Quorvastile");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(geometry(display_, window), (Geometry{280, 110, 1360, 860}));  // centred on 1920x1080

    XMoveResizeWindow(display_, window, 100, 60, 1000, 700);
    XSync(display_, False);
    // The close request follows the change in the window's event stream, so the program sees the change first.
    ask_to_close(display_, window);
    EXPECT_EQ(program.wait_exit(kPatience), 0);
  }
  std::ifstream in(state_file());
  ASSERT_TRUE(in) << "no " << state_file();
  const auto saved = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  const auto& main = saved.at("main");
  EXPECT_EQ(main.at("width"), 1000);
  EXPECT_EQ(main.at("height"), 700);
  EXPECT_EQ(main.at("x"), 100);
  EXPECT_EQ(main.at("y"), 60);
  EXPECT_EQ(main.at("maximized"), false);
  EXPECT_EQ(main.at("visible"), true);

  Child again = start_program();
  log.clear();
  ASSERT_TRUE(read_until(again, "answered ok", log)) << log;
  const Window window = find_window(display_, "Quorvastile");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(geometry(display_, window), (Geometry{100, 60, 1000, 700}));
  ask_to_close(display_, window);
  EXPECT_EQ(again.wait_exit(kPatience), 0);
}

}  // namespace
