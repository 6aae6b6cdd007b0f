// x_clipboard TEXT: holds TEXT as the clipboard's content, as another program the user copied it in would, and
// says "ready" on standard output once it does; it runs until it is ended. For the window's end-to-end tests
// of pasting.
#include <cstdio>

#include <gtk/gtk.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x_clipboard TEXT\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), argv[1], -1);
  gdk_display_sync(gdk_display_get_default());
  std::printf("ready\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
