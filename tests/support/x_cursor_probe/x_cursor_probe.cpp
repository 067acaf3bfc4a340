// Prints the pointer's cursor image as the X server shows it, for the
// real-desktop tests: the virtual framebuffer does not draw the cursor into
// the screen a window dump reads, but its cursor image is there to ask for.
//
//   qvr_x_cursor_probe :N
// writes "width height hot_x hot_y" and then one line of 8-digit hex ARGB
// pixels per row; exit status 1 when the display or its cursor image cannot
// be read.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DISPLAY\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (!display) {
    std::fprintf(stderr, "cannot open display %s\n", argv[1]);
    return 1;
  }
  int event_base = 0, error_base = 0;
  XFixesCursorImage* image =
      XFixesQueryExtension(display, &event_base, &error_base) ? XFixesGetCursorImage(display) : nullptr;
  if (!image) {
    std::fprintf(stderr, "no cursor image on %s\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  std::printf("%d %d %d %d\n", image->width, image->height, image->xhot, image->yhot);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x)
      std::printf("%s%08lX", x ? " " : "", image->pixels[y * image->width + x] & 0xFFFFFFFFul);
    std::printf("\n");
  }
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
