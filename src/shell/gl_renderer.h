// Whether the display's GL is drawn by the processor (Mesa's llvmpipe under Xvfb, a machine or VM without a
// GPU). WebKit's accelerated compositing then does all its GL work on the processor as well: every change on
// the page (a caret that blinks) costs a good part of a core, far more than drawing without acceleration.
#pragma once

namespace qv {

// False when no GL context can be made at all (WebKit then draws without it anyway). Needs GTK started.
bool gl_draws_in_software();

}  // namespace qv
