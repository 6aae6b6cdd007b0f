// Keeps the windows' size, position, maximized, visible, decorated and full-screen state between runs:
// reads the file when created, restores a window before it is shown, tracks its changes and writes
// the file on exit. GTK main thread only.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/window_state.h"

namespace qv {

class WindowStateKeeper {
 public:
  explicit WindowStateKeeper(std::optional<std::filesystem::path> file);

  // Applies the saved state of `label`; a window without one, or saved off every monitor, is centred
  // at its configured size. A window is never restored hidden or below its minimum size.
  void restore(GtkWindow* window, const std::string& label, int min_width, int min_height);
  // Records the window's state now and on every change until it is destroyed.
  void track(GtkWindow* window, const std::string& label);
  // Writes the file; a failure is reported on standard error.
  void save() const;

 private:
  struct Tracked;
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer tracked);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer tracked);
  void record(GtkWindow* window, const std::string& label);

  std::optional<std::filesystem::path> file_;
  WindowStates states_;
};

}  // namespace qv
