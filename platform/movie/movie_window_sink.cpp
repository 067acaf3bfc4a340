/*
 * Passes decoded pictures to the window server as an overlay on the owner window and remembers
 * whether one is up, so that hiding ends it once, however often it is asked.
 */
#include "platform/movie/movie_window_sink.h"

#include "platform/ui/window.h"
#include "platform/ui/window_server.h"

namespace pf {

void WindowVideoSink::TargetSize(int32_t* width, int32_t* height) {
  RECT client{};
  // When the client area cannot be read, the target size becomes 0 by 0.
  if (!GetClientRect(owner_, client)) client = RECT{};
  *width = client.right - client.left;
  *height = client.bottom - client.top;
}

void WindowVideoSink::ShowFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t) {
  FrameView frame;
  frame.pixels = pixels;
  frame.width = width;
  frame.height = height;
  frame.pitch = pitch;
  if (PresentVideoOverlay(owner_, frame)) showing_.store(true);
}

void WindowVideoSink::Hide() {
  if (showing_.exchange(false)) EndVideoOverlay(owner_);
}

}  // namespace pf
