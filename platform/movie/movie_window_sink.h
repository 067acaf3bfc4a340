// Shows a movie's pictures over a window through the window server's video
// overlay, scaled to the window's client size.
#pragma once

#include <atomic>

#include "platform/movie/movie_types.h"
#include "platform/ui/ui_types.h"

namespace pf {

class WindowVideoSink : public MovieVideoSink {
 public:
  explicit WindowVideoSink(HWND owner) : owner_(owner) {}
  void TargetSize(int32_t* width, int32_t* height) override;
  void ShowFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t pts_us) override;
  void Hide() override;

 private:
  HWND owner_;
  std::atomic<bool> showing_{false};
};

}  // namespace pf
