/*
 * Embeds the build's PNG icon in read-only data through an assembler .incbin placed between a
 * start symbol and an end symbol. On request, it decodes the icon into a GdkPixbuf. The byte count
 * is the distance between the two symbols.
 */
#include "shell/window_icon.h"

#include <cstdint>

// QV_WINDOW_ICON_PNG is the rendered icon's path, given by the build.
asm(".section .rodata\n.balign 16\n.globl qv_window_icon_png\n.hidden qv_window_icon_png\nqv_window_icon_png:\n"
    ".incbin \"" QV_WINDOW_ICON_PNG "\"\n.globl qv_window_icon_png_end\n.hidden qv_window_icon_png_end\n"
    "qv_window_icon_png_end:\n.previous\n");

extern "C" const std::uint8_t qv_window_icon_png[];
extern "C" const std::uint8_t qv_window_icon_png_end[];

namespace qv {

GdkPixbuf* window_icon() {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  // The data runs from the start symbol up to the end symbol, so the difference between them is
  // its length.
  const auto size = static_cast<gsize>(qv_window_icon_png_end - qv_window_icon_png);
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, qv_window_icon_png, size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The pixbuf belongs to the loader, so it gets its own reference before the loader is released
    // below.
    if (icon != nullptr) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace qv
