// Makes the X server refuse requests, for the test of the platform's handler
// of refusals: a program of its own, since a handler is the whole process's
// and Xlib's own ends the process it is in.
//
//   qvr_x_refusal_sender DISPLAY platform|xlib SENDS
// makes a window, destroys it and sends it SENDS messages, then waits for
// the server's answers, which bring its refusals; with "platform" the
// platform's handler takes them, with "xlib" Xlib's own. A program that went
// on prints "went on; the window was 0x<id>" and exits 0. Exit status 2 for
// wrong arguments, 3 when the display cannot be opened.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/x_protocol_errors.h"

int main(int argc, char** argv) {
  const bool platform = argc == 4 && std::strcmp(argv[2], "platform") == 0;
  const bool xlib = argc == 4 && std::strcmp(argv[2], "xlib") == 0;
  const int sends = argc == 4 ? std::atoi(argv[3]) : 0;
  if (!(platform || xlib) || sends < 1 || sends > 100000) {
    std::fprintf(stderr, "usage: %s DISPLAY platform|xlib SENDS\n", argv[0]);
    return 2;
  }
  if (platform) pf::ReportXProtocolErrorsAndGoOn();
  Display* display = XOpenDisplay(argv[1]);
  if (!display) {
    std::fprintf(stderr, "cannot open display %s\n", argv[1]);
    return 3;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, window);
  for (int i = 0; i < sends; ++i) {
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = window;
    wake.xclient.format = 32;
    XSendEvent(display, window, False, NoEventMask, &wake);
  }
  XSync(display, False);
  std::fprintf(stderr, "went on; the window was 0x%lx\n", window);
  XCloseDisplay(display);
  return 0;
}
