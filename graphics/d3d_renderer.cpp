/*
 * Turns planes into pixels through a Direct3D device and a plane manager: onto the screen, into
 * render target 1 or into a caller's image. RenderFrame and RenderToTarget first let the device
 * recover from a loss, then hold the plane lock from target selection to the last draw;
 * RenderToImage gives up on a lost device instead. One pass record travels through the callback
 * passes of a frame, so the depth range written in the pass before an iteration steers the draw
 * that follows. A null plane manager marks a renderer whose device could not be made, and the
 * three drawing calls return at once on it.
 */
#include "graphics/d3d_renderer.h"

#include <cstdio>

#include "core/settings.h"
#include "graphics/blit_request.h"
#include "graphics/image_handle.h"
#include "graphics/render_target.h"
#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"

namespace {

// An inverted span gives 0 instead of wrapping round: from 10 to 4 is 0, not 4294967290.
uint32_t SpanLength(int32_t from, int32_t to) { return to > from ? static_cast<uint32_t>(to - from) : 0u; }

}  // namespace

qnD3DDeviceSettings qnD3DDeviceSettingsFrom(const qnSettings& s) {
  qnD3DDeviceSettings d;
  d.use_z = s.depend_use_z;
  d.hard_tnl = s.d3d_hardtnl;
  d.antialias = s.d3d_antialias;
  d.backbuffer = s.d3d_backbuffer;
  d.vsync = s.d3d_vsync;
  d.backbuffer_max_size = s.backbuffer_max_size;
  d.max_rendertargets = s.max_rendertargets;
  d.vertex_shader_major = s.shader_vertex_ma;
  d.vertex_shader_minor = s.shader_vertex_mi;
  return d;
}

// Either output may be null; that side is then skipped.
void RoundSizeToPow2(uint32_t* out_width, uint32_t width, uint32_t height, uint32_t* out_height) {
  if (out_width) *out_width = qnNextPowerOfTwo(width);
  if (out_height) *out_height = qnNextPowerOfTwo(height);
}

qnD3DRenderer::qnD3DRenderer(pf::PresentWindow* window, qnSettings* settings) : settings_(settings) {
  device_ = std::make_unique<qnD3DDevice>(qnD3DDeviceSettingsFrom(*settings));
  // A null window ends like a failed Create: device_ is dropped and planes_ stays null, which
  // later calls test before they draw.
  if (!window || !device_->Create(window, settings->depend_z32)) {
    device_.reset();
    pf::MessageBox(0, pf::Utf8ToSjisLossy("DirectX の初期化に失敗しました"), pf::Utf8ToSjisLossy("DirectXエラー"),
                   pf::MB_OK);
    return;
  }
  planes_ = std::make_unique<qnPlaneManager>(device_.get(), settings);
  // Measured once, here; CallFramePass falls back on this size when the callback supplies an empty
  // rectangle.
  pf::RECT client = window->ClientRect();
  client_width_ = client.right - client.left;
  client_height_ = client.bottom - client.top;
}

qnD3DRenderer::~qnD3DRenderer() { Destroy(); }

// A second call finds both pointers null and does nothing, so the destructor may follow an
// explicit Destroy.
void qnD3DRenderer::Destroy() {
  planes_.reset();
  if (device_) device_->Destroy();
  device_.reset();
}

void qnD3DRenderer::SetFrameCallback(qnFrameCallback callback, void* user) {
  callback_ = callback;
  callback_user_ = user;
  if (planes_) planes_->AddDirtyRect(nullptr);
}

void qnD3DRenderer::ClearFrameCallback(void* user) {
  // With no callback installed this stops before SetFrameCallback, which would mark the planes
  // dirty for nothing.
  if (callback_ && callback_user_ == user) SetFrameCallback(nullptr, nullptr);
}

int32_t qnD3DRenderer::CallFramePass(qnFramePassInfo* info, pf::RECT* out, int pass) {
  if (!callback_) return 0;
  // Reset on each call, so neither an old rectangle flag nor an old depth range leaks into the
  // next pass. The rectangle fields, iteration and offscreen are left as they were.
  info->flags = 0;
  info->lower = kFrameDepthLower;
  info->upper = kFrameDepthUpper;
  int32_t answer = callback_(callback_user_, pass, info);
  // With a client area of 800 by 600, a supplied {0,0,0,0} becomes {0,0,800,600}. Without the flag
  // *out keeps its value.
  if ((info->flags & kFramePassRectSupplied) && out) {
    pf::RECT supplied{info->left, info->top, info->right, info->bottom};
    *out = supplied.empty() ? pf::RECT{0, 0, client_width_, client_height_} : supplied;
  }
  return answer;
}

void qnD3DRenderer::DrawIterations(qnFramePassInfo* info, pf::RECT* area, bool with_callback) {
  // The answer is taken before the draw but acted on after it, so there is at least one draw. A
  // callback that answers 1 at k = 0 and 0 at k = 1 gets two; without a callback there is exactly
  // one.
  for (uint32_t k = 0;; ++k) {
    bool another = false;
    if (with_callback) {
      info->iteration = k;
      another = CallFramePass(info, area, kFramePassBeforeIteration) != 0;
    }
    int32_t pair[2];
    planes_->Draw(pair, info->lower, info->upper);
    if (with_callback) {
      info->iteration = k;
      CallFramePass(info, area, kFramePassAfterIteration);
    }
    if (!another) break;
    // Reached with k = 15 after the sixteenth draw, and only if the callback asked for yet
    // another.
    if (k + 1 >= kMaxDrawIterations) {
      pf::ConsoleNote("the frame callback still asks for draw iterations after %u; the frame goes on",
                      kMaxDrawIterations);
      break;
    }
  }
}

int qnD3DRenderer::RenderFrame() {
  if (!planes_) return 0;
  bool active = callback_ != nullptr;
  // A nonzero answer ends the frame with the request still set, so the next frame asks for the
  // reset again.
  if (device_->ResetIfLost(reset_requested_ ? 1 : 0)) return 0;
  reset_requested_ = false;

  qnFramePassInfo info;
  info.lower = kFrameDepthLower;
  info.upper = kFrameDepthUpper;
  pf::RECT planes_rect{};
  bool planes_dirty = planes_->CollectDirtyRect(&planes_rect) != 0;
  // The start pass shows the callback the planes' own dirty rectangle, which it may overwrite with
  // its own.
  info.left = planes_rect.left;
  info.top = planes_rect.top;
  info.right = planes_rect.right;
  info.bottom = planes_rect.bottom;

  pf::RECT callback_rect{};
  bool callback_dirty = false;
  if (active) {
    // From here on active means that the callback takes part in this frame. Its rectangle counts
    // even when it answers 0, because callback_dirty is judged apart from the answer.
    active = CallFramePass(&info, &callback_rect, kFramePassStart) != 0;
    callback_dirty = !callback_rect.empty();
  }
  // Leaves before the lock and BeginFrame, so a callback that answered the start pass cannot count
  // on kFramePassEnd following.
  if (!planes_dirty && !callback_dirty) return 0;

  pf::RECT area = callback_rect;
  qn::UniteRect(&area, planes_rect);
  planes_->Lock();
  device_->SetViewport(static_cast<uint32_t>(std::max(area.left, 0)), static_cast<uint32_t>(std::max(area.top, 0)),
                       SpanLength(area.left, area.right), SpanLength(area.top, area.bottom), 0.0f, 1.0f);
  device_->BeginFrame();
  // A callback that takes part has to select and clear the target itself; the fallback to target 0
  // and opaque black runs only without it.
  if (active) {
    CallFramePass(&info, &area, kFramePassTarget);
  } else {
    device_->SelectRenderTarget(0);
    device_->ClearTarget(0xFF000000u);
  }
  DrawIterations(&info, &area, active);
  if (active) {
    CallFramePass(&info, &area, kFramePassAfterDraw);
    CallFramePass(&info, &area, kFramePassEnd);
  }
  // FinishFrame depends on a nonzero answer from EndFrame and still runs under the plane lock.
  if (device_->EndFrame(&area)) planes_->FinishFrame();
  planes_->Unlock();
  return 0;
}

void qnD3DRenderer::RenderToTarget(float lower, float upper) {
  if (!planes_) return;
  if (device_->ResetIfLost(reset_requested_ ? 1 : 0)) return;
  reset_requested_ = false;

  qnFramePassInfo info;
  info.lower = lower;
  info.upper = upper;
  // CallFramePass does not touch this field, so the callback can read it in each pass of this
  // call.
  info.offscreen = 1;
  pf::RECT area{0, 0, settings_->screen_width, settings_->screen_height};
  planes_->Lock();
  pf::Device8* raw = device_->GetDevice();
  // The scene is opened on the raw device because nothing is presented here. Each way out from
  // this point must end the scene and release the plane lock.
  raw->BeginScene();
  // Without target 1 the planes would land in the back buffer and show up on
  // the next present, so the call ends here.
  if (!device_->SelectRenderTarget(1)) {
    raw->EndScene();
    planes_->Unlock();
    return;
  }
  device_->ClearTarget(0xFF000000u);
  bool active = callback_ != nullptr;
  if (active) CallFramePass(&info, &area, kFramePassTarget);
  DrawIterations(&info, &area, active);
  if (active) {
    CallFramePass(&info, &area, kFramePassAfterDraw);
    CallFramePass(&info, &area, kFramePassEnd);
  }
  // Puts the back buffer in place again, so that later drawing does not land in target 1.
  device_->SelectRenderTarget(0);
  raw->EndScene();
  planes_->Unlock();
}

int qnD3DRenderer::RenderToImage(qnImageHandle* handle) {
  if (!planes_ || !handle || !handle->image || !handle->GetPixels() || device_->IsLost()) return 0;
  uint32_t w = 0, h = 0;
  handle->GetSize(&w, &h);
  uint32_t set_w = 0, set_h = 0;
  // The target has power-of-two sides while the viewport keeps the picture's size: a 640 by 480
  // image gets a 1024 by 512 target and uses its top left part.
  RoundSizeToPow2(&set_w, w, h, &set_h);
  qnRenderTargetSet* set = device_->CreateRenderTargetSet(set_w, set_h);
  if (!set) return 0;

  planes_->Lock();
  device_->SetViewport(0, 0, w, h, 0.0f, 1.0f);
  device_->BeginRenderTargetSet(set);
  int32_t pair[2];
  // Draws the full depth range once; the frame callback is not called for images.
  planes_->Draw(pair, kFrameDepthLower, kFrameDepthUpper);
  device_->EndRenderTargetSet();
  planes_->Unlock();

  int32_t pitch = 0;
  const uint8_t* pixels = device_->ReadRenderTargetSet(set, &pitch);
  if (pixels) {
    qnBlitRequest copy;
    copy.dest_bpp = handle->GetBytesPerPixel();
    copy.dest_pixels = handle->GetPixels();
    copy.dest_width = static_cast<int32_t>(w);
    copy.dest_height = static_cast<int32_t>(h);
    copy.dest_w = copy.dest_width;
    copy.dest_h = copy.dest_height;
    copy.dest_stride = handle->GetStride();
    copy.source_bpp = static_cast<uint32_t>(GetSurfaceBytesPerPixel(set->image));
    copy.source_pixels = pixels;
    copy.source_width = static_cast<int32_t>(set_w);
    copy.source_height = static_cast<int32_t>(set_h);
    // The copied rectangle has the picture's size, not the surface's, so the padding from rounding
    // up stays behind.
    copy.source_w = copy.dest_width;
    copy.source_h = copy.dest_height;
    copy.source_stride = static_cast<uint32_t>(pitch);
    BlitCopy(copy);
    // Must come after the copy, which still reads through the pixels pointer.
    device_->UnlockRenderTargetSet(set);
  }
  device_->FreeRenderTargetSet(set);
  return 1;
}

int qnD3DRenderer::SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y) {
  // Stored before the load, because LoadCursorImage hands the hot spot to the device together with
  // the picture.
  cursor_hot_x_ = static_cast<float>(hot_x);
  cursor_hot_y_ = static_cast<float>(hot_y);
  if (name)
    LoadCursorImage(name);
  else
    ShowCursor(0);
  return 1;
}

int qnD3DRenderer::ShowCursor(int show) {
  // Recorded even when there is no device to tell.
  cursor_shown_ = show;
  if (device_) device_->ShowHardwareCursor(show);
  return 1;
}

int qnD3DRenderer::LoadCursorImage(const char* name) {
  if (!device_ || !name) return 0;
  qnImageHandle picture;
  if (!picture.LoadFile(name, 1, 0)) return 0;
  uint32_t w = 0, h = 0;
  picture.GetSize(&w, &h);
  return device_->SetCursorImage(picture.GetPixels(), static_cast<int>(w), static_cast<int>(h),
                                 static_cast<int>(picture.GetBytesPerPixel()), static_cast<int>(picture.GetStride()),
                                 static_cast<uint32_t>(cursor_hot_x_), static_cast<uint32_t>(cursor_hot_y_));
}
