#include "graphics/screen.h"

#include <mutex>
#include <thread>

#include "core/hook_registry.h"
#include "core/settings.h"
#include "graphics/blit_workers.h"
#include "graphics/image_codecs.h"
#include "graphics/plane_manager.h"
#include "platform/gfx/hwnd_present_window.h"

namespace {

// Pictures may load as soon as a screen stands (its cache, the tasks it
// serves), so the codecs are registered by the first screen made.
void RegisterCodecsOnce() {
  static std::once_flag once;
  std::call_once(once, RegisterPictureCodecs);
}

float Ratio(int32_t a, int32_t b) { return b > 0 ? static_cast<float>(a) / static_cast<float>(b) : 1.0f; }

}  // namespace

qnScreen::qnScreen(pf::HWND window, int renderer_kind, int32_t kept_value, qnSettings* settings, qnInputDevices* input,
                   pf::PresentWindow* present)
    : window_(window), settings_(settings), input_(input), kept_value_(kept_value) {
  RegisterCodecsOnce();
  if (!present) {
    own_present_ = std::make_unique<pf::HwndPresentWindow>(window);
    present = own_present_.get();
  }
  pf::RECT client = present->ClientRect();
  logical_width_ = window_width_ = client.right - client.left;
  logical_height_ = window_height_ = client.bottom - client.top;

  if (renderer_kind == 1) {
    renderer_ = std::make_unique<qnD3DRenderer>(present, settings);
    if (!renderer_->PlaneManager()) {
      renderer_.reset();
      return;
    }
    logical_width_ = settings->screen_v_width;
    logical_height_ = settings->screen_v_height;
    window_width_ = settings->cur_width;
    window_height_ = settings->cur_height;
    scale_x_ = Ratio(window_width_, logical_width_);
    scale_y_ = Ratio(window_height_, logical_height_);
    inverse_x_ = Ratio(logical_width_, window_width_);
    inverse_y_ = Ratio(logical_height_, window_height_);
    dither_ = settings->texture_dither;
  }
  uint64_t limit = qnImageCache::LimitFromMegabytes(settings->app_imgcache);
  if (limit) cache_ = std::make_unique<qnImageCache>(limit);
  hooked_ = qnHookRegistry::AddHook(window, this, &qnScreen::WindowHook) != 0;
  StartBlitWorkers(std::thread::hardware_concurrency(), settings->app_dualcore);
  workers_started_ = true;
}

qnScreen::~qnScreen() { Destroy(); }

void qnScreen::Destroy() {
  // The application normally disables the window callbacks before the screen
  // goes; a screen that goes earlier (tests, a failed start) must not leave a
  // dangling callback behind. The callback uses the renderer, so it goes
  // first: the removal waits for a call running on the window's thread.
  if (hooked_) qnHookRegistry::RemoveHook(window_, this, &qnScreen::WindowHook);
  hooked_ = false;
  window_active_ = false;
  renderer_.reset();
  cache_.reset();
  if (workers_started_) StopBlitWorkers();
  workers_started_ = false;
}

int qnScreen::Suspend() {
  suspended_ = true;
  window_active_ = false;
  SetCursor(0);
  return 1;
}

int qnScreen::RenderFrame() {
  if (!active_) return 0;
  int result = 0;
  if (!suspended_ && renderer_) result = renderer_->RenderFrame();
  if (frame_capture_) DumpFrame();
  return result;
}

void qnScreen::RenderToTarget(float lower, float upper) {
  if (!renderer_) return;
  if (!renderer_->Device()->CreateRenderTargetPool(1)) return;
  renderer_->RenderToTarget(lower, upper);
}

int qnScreen::AddDirtyRect(const pf::RECT* rect) {
  if (!renderer_) return 0;
  pf::RECT logical{0, 0, logical_width_, logical_height_};
  return renderer_->PlaneManager()->AddDirtyRect(rect ? rect : &logical);
}

void qnScreen::SetWideScreen(int flag) {
  if (renderer_) renderer_->PlaneManager()->SetWideScreen(flag);
}

int qnScreen::GetLogicalSize(int32_t* width, int32_t* height) const {
  if (width) *width = logical_width_;
  if (height) *height = logical_height_;
  return 1;
}

int qnScreen::GetPlaneManager(qnPlaneManager** out) const {
  qnPlaneManager* planes = renderer_ ? renderer_->PlaneManager() : nullptr;
  if (out) *out = planes;
  return planes ? 1 : 0;
}

int qnScreen::GetRenderer(qnD3DRenderer** out) const {
  if (out) *out = renderer_.get();
  return renderer_ ? 1 : 0;
}
