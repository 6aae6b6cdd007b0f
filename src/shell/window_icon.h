// The window icon, rendered from the page's icon.svg at build time and embedded as a PNG.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qv {

// A new image the caller unreferences, or null when the embedded icon cannot be decoded.
GdkPixbuf* window_icon();

}  // namespace qv
