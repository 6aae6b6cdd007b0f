/*
 * Holds each labelled window's state in memory, loaded once at construction. restore applies a
 * saved state before the window is shown, track connects signals that call record on every move,
 * resize and state change, and save writes everything only when asked. Values are kept in physical
 * pixels, converted by the scale factor at the GTK boundary.
 */
#include "shell/window_state_keeper.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace qv {

// Shared by both signal handlers of one tracked window. It is freed by the destroy notify of the
// window-state-event connection, while the configure-event connection only borrows it.
struct WindowStateKeeper::Tracked {
  WindowStateKeeper* keeper;
  std::string label;
};

namespace {

int scale_of(GtkWindow* window) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))); }

bool on_some_monitor(GdkDisplay* display, const WindowState& state, int scale) {
  // Saved values are physical, so dividing by the scale gives the logical rectangle that monitor
  // geometry uses; x 3840 at scale 2 is 1920.
  const GdkRectangle saved{state.x / scale, state.y / scale, state.width / scale, state.height / scale};
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (gdk_rectangle_intersect(&saved, &area, nullptr)) return true;
  }
  return false;
}

}  // namespace

WindowStateKeeper::WindowStateKeeper(std::optional<std::filesystem::path> file) : file_(std::move(file)) {
  if (file_) states_ = read_window_states(*file_);
}

void WindowStateKeeper::restore(GtkWindow* window, const std::string& label, int min_width, int min_height) {
  const auto found = states_.find(label);
  if (found == states_.end()) return;
  const WindowState& state = found->second;
  GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  const int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
  // The minimum wins: a saved width of 1600 at scale 2 is 800 logical, which becomes 900 if
  // min_width is 900.
  gtk_window_set_default_size(window, std::max(state.width / scale, min_width), std::max(state.height / scale, min_height));
  // A saved place that no monitor overlaps is ignored, which leaves the window where GTK puts it.
  if (on_some_monitor(gdk_display_get_default(), state, scale)) {
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, state.x / scale, state.y / scale);
  }
  gtk_window_set_decorated(window, state.decorated);
  if (state.maximized) gtk_window_maximize(window);
  if (state.fullscreen) gtk_window_fullscreen(window);
}

void WindowStateKeeper::track(GtkWindow* window, const std::string& label) {
  auto tracked = std::make_unique<Tracked>(Tracked{this, label});
  g_signal_connect(window, "configure-event", G_CALLBACK(&WindowStateKeeper::on_configure), tracked.get());
  g_signal_connect_data(window, "window-state-event", G_CALLBACK(&WindowStateKeeper::on_window_state),
                        tracked.release(), [](gpointer raw, GClosure*) { delete static_cast<Tracked*>(raw); },
                        static_cast<GConnectFlags>(0));
  // Recording at once gives the label an entry before any signal arrives.
  record(window, label);
}

gboolean WindowStateKeeper::on_configure(GtkWidget* widget, GdkEvent*, gpointer raw) {
  auto* tracked = static_cast<Tracked*>(raw);
  tracked->keeper->record(GTK_WINDOW(widget), tracked->label);
  return FALSE;
}

gboolean WindowStateKeeper::on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer raw) {
  auto* tracked = static_cast<Tracked*>(raw);
  WindowState& state = tracked->keeper->states_[tracked->label];
  // The flags are set before record runs, so its early return already sees the new state.
  state.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  state.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  tracked->keeper->record(GTK_WINDOW(widget), tracked->label);
  return FALSE;
}

void WindowStateKeeper::record(GtkWindow* window, const std::string& label) {
  const bool fresh = !states_.contains(label);
  WindowState& state = states_[label];
  const int scale = scale_of(window);
  state.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  state.decorated = gtk_window_get_decorated(window);
  // A maximized or full-screen window keeps the size and place it returns to.
  if (!fresh && (state.maximized || state.fullscreen)) return;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_get_position(window, &x, &y);
  state.width = width * scale;
  state.height = height * scale;
  // The previous place changes only when the place itself changes. With x 100 stored and the
  // window at 60 logical on scale 2, prev_x becomes 100 and x becomes 120.
  if (fresh || x * scale != state.x || y * scale != state.y) {
    state.prev_x = fresh ? x * scale : state.x;
    state.prev_y = fresh ? y * scale : state.y;
    state.x = x * scale;
    state.y = y * scale;
  }
}

void WindowStateKeeper::save() const {
  if (!file_) return;
  // A failed write is reported on stderr and not thrown; the in-memory states stay, so a later
  // save can try again.
  try {
    write_window_states(*file_, states_);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the window state was not saved: %s\n", error.what());
  }
}

}  // namespace qv
