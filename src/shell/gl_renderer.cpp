#include "shell/gl_renderer.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <string_view>

namespace qv {

namespace {

bool names_software(std::string_view renderer) {
  for (const std::string_view software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"}) {
    if (renderer.find(software) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool gl_draws_in_software() {
  // A window of its own, never shown: a GL context made on a window makes GDK paint that window through GL, and
  // the web view in it would then stay blank without acceleration.
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_widget_realize(probe);
  GError* error = nullptr;
  GdkGLContext* context = gdk_window_create_gl_context(gtk_widget_get_window(probe), &error);
  bool software = false;
  if (context != nullptr && gdk_gl_context_realize(context, &error)) {
    gdk_gl_context_make_current(context);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    software = names_software(renderer != nullptr ? renderer : "");
    gdk_gl_context_clear_current();
  }
  g_clear_error(&error);
  if (context != nullptr) g_object_unref(context);
  gtk_widget_destroy(probe);
  return software;
}

}  // namespace qv
