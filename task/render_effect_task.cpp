/*
 * Ties an effect task to the renderer: the constructor finds the renderer and asks for a use of
 * the render-target pool, and the derived constructor then installs the frame callback. From there
 * each pass of an on-screen frame goes through FramePass to the class's own Pass, which can use
 * the band and quad helpers here. Destruction takes the callback out and returns the pool.
 */
#include "task/render_effect_task.h"

#include "graphics/screen.h"
#include "platform/gfx/d3d_types.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace qn {

// Texture coordinates come from the unshifted positions; the half-pixel shift lines texels up with
// Direct3D 9 pixel centres. With x1 = 800 and a 1024 texture, the right edge is at 799.5 with u
// 0.78125.
RenderQuad MakeRenderQuad(float x0, float y0, float x1, float y1, float texture_width, float texture_height,
                          uint32_t color) {
  const float u0 = x0 / texture_width, v0 = y0 / texture_height;
  const float u1 = x1 / texture_width, v1 = y1 / texture_height;
  RenderQuad q;
  q.v[0] = {x0 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, color, u0, v0};
  q.v[1] = {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, color, u1, v0};
  q.v[2] = {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, color, u0, v1};
  q.v[3] = {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, color, u1, v1};
  return q;
}

}  // namespace qn

qnTaskRenderEffect::qnTaskRenderEffect(const qnTaskCreateArgs& args, int pool_textures)
    : qnTaskBase(args.frame_rate, args.id, args.name), screen_(args.screen) {
  if (!screen_ || !screen_->GetRenderer(&renderer_) || !renderer_ || !renderer_->Device()) {
    // A null renderer_ marks the whole task as idle: device() answers null, pool_granted_ stays
    // false and the destructor has nothing to undo.
    renderer_ = nullptr;
    return;
  }
  if (qnPlaneManager* planes = renderer_->PlaneManager()) {
    backbuffer_width_ = planes->BackBufferWidth();
    backbuffer_height_ = planes->BackBufferHeight();
  }
  texture_width_ = float(qnNextPowerOfTwo(uint32_t(std::max(backbuffer_width_, 1))));
  texture_height_ = float(qnNextPowerOfTwo(uint32_t(std::max(backbuffer_height_, 1))));
  // The flags part ways later: holds_pool_ says a release is still owed, pool_granted_ that the
  // task may work.
  pool_granted_ = holds_pool_ = renderer_->Device()->AcquireRenderTargetPool(pool_textures) != 0;
}

qnTaskRenderEffect::~qnTaskRenderEffect() {
  if (!renderer_) return;
  renderer_->ClearFrameCallback(this);
  ReleasePool();
}

void qnTaskRenderEffect::InstallCallback() {
  if (pool_granted_) renderer_->SetFrameCallback(&qnTaskRenderEffect::Callback, this);
}

void qnTaskRenderEffect::ReleasePool() {
  if (!holds_pool_) return;
  // Cleared before the release, so a second call, such as the destructor's after an early release,
  // does not give the pool back twice.
  holds_pool_ = false;
  if (qnD3DDevice* d = device()) d->ReleaseRenderTargetPool();
}

void qnTaskRenderEffect::RefusePool() {
  ReleasePool();
  pool_granted_ = false;
}

int32_t qnTaskRenderEffect::Callback(void* user, int pass, qnFramePassInfo* info) {
  return static_cast<qnTaskRenderEffect*>(user)->FramePass(pass, info);
}

int32_t qnTaskRenderEffect::FramePass(int pass, qnFramePassInfo* info) {
  // A capture into a render target draws the planes as they are.
  if (info->offscreen != 0 || !device()) return 0;
  return Pass(pass, info);
}

intptr_t qnTaskRenderEffect::HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t, intptr_t,
                                           intptr_t* out) {
  // 1 means the message was not handled, 0 that it was.
  if (type != kTaskMsgRenderEnabled) return 1;
  if (out) *out = enabled_;
  return 0;
}

void qnTaskRenderEffect::ReportWholeScreenDirty(qnFramePassInfo* info) {
  info->flags |= kFramePassRectSupplied;
  info->left = info->top = info->right = info->bottom = 0;
}

// Ask this before ReportWholeScreenDirty, which zeroes the same rectangle and would turn the
// answer to false.
bool qnTaskRenderEffect::RendererReportsDirty(const qnFramePassInfo& info) {
  return info.right > info.left && info.bottom > info.top;
}

void qnTaskRenderEffect::DrawQuad(const qn::RenderQuad& quad, int texture_code, uint32_t blend, uint32_t render,
                                  int force) {
  qnD3DDevice* d = device();
  d->SetTexture(texture_code, 0);
  d->SetVertexFormat(kFvfTexturedScreen);
  d->SetRenderPreset(blend, render, force);
  d->DrawPrimitiveUser(pf::Prim::TriangleStrip, quad.v, 2);
}

void qnTaskRenderEffect::DrawQuad(const qn::RenderQuad& quad, pf::Texture8* texture, uint32_t blend, uint32_t render) {
  qnD3DDevice* d = device();
  d->SetTexture(texture, 0);
  d->SetVertexFormat(kFvfTexturedScreen);
  d->SetRenderPreset(blend, render, 0);
  d->DrawPrimitiveUser(pf::Prim::TriangleStrip, quad.v, 2);
}

// For a band of 100 to 200 the ranges are 0 to 100, 100 to 200 and 200 to the depth end. The
// caller lays the band back after iteration 1, before the last range is drawn.
int32_t qnTaskRenderEffect::DrawAroundBand(qnFramePassInfo* info, int band_target, uint32_t band_clear, float from,
                                           float to) {
  qnD3DDevice* d = device();
  switch (info->iteration) {
    case 0:
      d->SelectRenderTarget(0);
      SetRange(info, 0.0f, from);
      return 1;
    case 1:
      d->SelectRenderTarget(band_target);
      d->ClearTarget(band_clear);
      SetRange(info, from, to);
      return 1;
    default:
      d->SelectRenderTarget(0);
      d->ClearDepth();
      SetRange(info, to, qn::kRenderDepthEnd);
      return 0;
  }
}
