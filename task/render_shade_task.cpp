/*
 * Draws a halo around the planes of a depth band. The band goes into a pool texture, which is then
 * laid over the screen many times, each copy shifted by whole pixels and fainter with distance.
 * The constructor builds the shifted copies once; a new block only recomputes their alphas, and
 * Pass draws them all in one call.
 */
#include "task/render_shade_task.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/d3d_types.h"
#include "task/effect_blocks.h"
#include "task/task_factory.h"

// Turns a copy's number into its pixel offset on a square spiral around copy 0. For q = 10 the
// ring is r = 2 and k = 10 - 9 = 1, which gives (-1, -2).
void qnTaskRenderShade::CopyOffset(int q, int* x, int* y) {
  if (q <= 0) {
    *x = *y = 0;
    return;
  }
  // Ring r holds copies (2r - 1)^2 ... (2r + 1)^2 - 1, from (-r, -r) along the
  // top row, down the right column, back along the bottom and up the left.
  int r = 1;
  while ((2 * r + 1) * (2 * r + 1) <= q) ++r;
  const int k = q - (2 * r - 1) * (2 * r - 1);
  if (k <= 2 * r) {
    *x = k - r, *y = -r;
  } else if (k <= 4 * r) {
    *x = r, *y = k - 3 * r;
  } else if (k <= 6 * r) {
    *x = 5 * r - k, *y = r;
  } else {
    *x = -r, *y = 7 * r - k;
  }
}

qnTaskRenderShade::qnTaskRenderShade(const qnTaskCreateArgs& args) : qnTaskRenderEffect(args, 1) {
  const float w = float(backbuffer_width()), h = float(backbuffer_height());
  const qn::RenderQuad full = qn::MakeRenderQuad(0, 0, w, h, texture_width(), texture_height(), 0xFFFFFFFFu);
  copies_.reserve(kCopies * 6);
  for (int q = 0; q < kCopies; ++q) {
    int j, i;
    CopyOffset(q, &j, &i);
    // Two triangles: top-left, top-right, bottom-left; top-right, bottom-right, bottom-left.
    for (int corner : {0, 1, 2, 1, 3, 2}) {
      // Only the position moves; the texture coordinates stay, so each copy shows the whole
      // picture, displaced.
      qnTexturedScreenVertex v = full.v[corner];
      v.x += float(j);
      v.y += float(i);
      copies_.push_back(v);
    }
  }
  InstallCallback();
}

void qnTaskRenderShade::SetCopyAlphas() {
  const int radius = std::min(block_.radius, kMaxRadius);
  for (int q = 0; q < kCopies; ++q) {
    qnTexturedScreenVertex* six = &copies_[size_t(q) * 6];
    uint32_t alpha = 0;
    if (radius > 0) {
      const float r = float(radius);
      // Distance is taken from the copy's top-left vertex, which includes the half-pixel shift:
      // copy 0 lies at (-0.5, -0.5), so with radius 4 its alpha is 209. The min keeps the
      // difference from going negative before the unsigned conversion. A radius of 0 or less
      // leaves alpha 0 on every copy.
      const float d = std::sqrt(six[0].x * six[0].x + six[0].y * six[0].y);
      alpha = uint32_t((r - std::min(d, r)) * 255.0f / r);
    }
    for (int k = 0; k < 6; ++k) six[k].color = alpha << 24 | 0x00FFFFFFu;
  }
}

intptr_t qnTaskRenderShade::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                          intptr_t* out) {
  switch (type) {
    case kRenderMsgShadeBlock:
      if (pool_granted() && qn::ReadEffectBlock(p2, &block_)) SetCopyAlphas();
      return 0;
    case kRenderMsgShadeEnable:
      if (pool_granted()) enabled_ = int32_t(p2);
      return 0;
    default: return qnTaskRenderEffect::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

int32_t qnTaskRenderShade::Pass(int pass, qnFramePassInfo* info) {
  if (enabled_ == 0) return 0;
  qnD3DDevice* d = device();
  switch (pass) {
    case kFramePassStart: {
      static const qnShadeBlock kZero{};
      // Any block that is not all zeros makes the whole screen redraw in each frame while enabled.
      if (std::memcmp(&block_, &kZero, sizeof block_) == 0 && !RendererReportsDirty(*info)) return 0;
      ReportWholeScreenDirty(info);
      return 1;
    }
    case kFramePassBeforeIteration: return DrawAroundBand(info, 1, 0xFF000000u, block_.depth_from, block_.depth_to);
    case kFramePassAfterIteration:
      if (info->iteration == 1) {
        d->SelectRenderTarget(0);
        d->ClearDepth();
        d->SetTexture(-1, 0);
        d->SetVertexFormat(kFvfTexturedScreen);
        d->SetRenderPreset(0, 0, 0);
        // A list, not a strip, because the copies are separate quads: two triangles and six
        // vertices each, drawn from the centre outwards.
        d->DrawPrimitiveUser(pf::Prim::TriangleList, copies_.data(), kCopies * 2);
        d->SetRenderPreset(0, 0, 1);
      }
      return 0;
    default: return 0;
  }
}
