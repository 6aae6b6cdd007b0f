// xdnd_drop TITLE X Y PATH...: drags files from outside onto the top-level window named TITLE and drops
// them at root position (X, Y), speaking the XDND protocol as a file manager would. For the window's
// end-to-end test of file drops; exits 0 once the target reports the drop finished.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "shell/x11_window.h"
#include "support/patience.h"

namespace {

using Clock = std::chrono::steady_clock;


// The atom members are initialised from display, so display must stay declared first; members are
// built in declaration order.
struct Xdnd {
  Display* display;
  Window source;
  Window target;
  std::string uri_list;
  Atom aware = XInternAtom(display, "XdndAware", False);
  Atom enter = XInternAtom(display, "XdndEnter", False);
  Atom position = XInternAtom(display, "XdndPosition", False);
  Atom status = XInternAtom(display, "XdndStatus", False);
  Atom drop = XInternAtom(display, "XdndDrop", False);
  Atom finished = XInternAtom(display, "XdndFinished", False);
  Atom selection = XInternAtom(display, "XdndSelection", False);
  Atom copy = XInternAtom(display, "XdndActionCopy", False);
  Atom uris = XInternAtom(display, "text/uri-list", False);

  // Every XDND client message carries the source window in data.l[0], and l1 to l4 hold the fields
  // of each message type. With an empty event mask, the event goes to the client that created the
  // target window.
  void send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
  }

  // Answers data requests while waiting for a client message of `type`.
  bool wait_for(Atom type) {
    // Polls with 10 ms sleeps until kPatience runs out, then returns false. Events of any other
    // kind are read and dropped.
    const auto end = Clock::now() + qv::testing::kPatience;
    while (Clock::now() < end) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The target fetches the dropped data through XdndSelection before it reports finished, so
        // these requests must be served inside the wait.
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
        if (event.type == ClientMessage && event.xclient.message_type == type) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Only text/uri-list is offered. For any other target the property stays None, which tells the
    // requestor the conversion failed.
    if (request.target == uris) {
      XChangeProperty(display, request.requestor, request.property, uris, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
      reply.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // At least one PATH is required after TITLE, X and Y.
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd_drop TITLE X Y PATH...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const Window target = qv::testing::find_top_window(display, argv[1]);
  if (target == 0) {
    std::fprintf(stderr, "xdnd_drop: no window named %s\n", argv[1]);
    return 1;
  }
  const long x = std::atol(argv[2]);
  const long y = std::atol(argv[3]);
  // The source is a 1x1 window that is never mapped. It serves only as the selection owner and as
  // the sender named in the messages.
  Xdnd xdnd{display, XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0), target, {}};
  for (int i = 4; i < argc; ++i) xdnd.uri_list += std::string("file://") + argv[i] + "\r\n";
  // Owning XdndSelection is what routes the target's data requests to this client.
  XSetSelectionOwner(display, xdnd.selection, xdnd.source, CurrentTime);

  const long version = 5;
  // The top byte of l1 holds the protocol version, 5. Bit 0 of l1 is clear, so the types offered
  // are those in l2 to l4, here only text/uri-list.
  xdnd.send(xdnd.enter, version << 24, static_cast<long>(xdnd.uris), 0, 0);
  for (int step = 0; step < 2; ++step) {
    // Root x goes in the high 16 bits and y in the low 16 bits, so (300, 200) packs to 0x012C00C8.
    // The second step moves one pixel to (301, 201), and each position waits for its XdndStatus
    // before the next is sent.
    xdnd.send(xdnd.position, 0, ((x + step) << 16) | (y + step), CurrentTime, static_cast<long>(xdnd.copy));
    if (!xdnd.wait_for(xdnd.status)) {
      std::fprintf(stderr, "xdnd_drop: the window did not answer a position\n");
      return 1;
    }
  }
  xdnd.send(xdnd.drop, 0, CurrentTime, 0, 0);
  if (!xdnd.wait_for(xdnd.finished)) {
    std::fprintf(stderr, "xdnd_drop: the window did not finish the drop\n");
    return 1;
  }
  XCloseDisplay(display);
  return 0;
}
