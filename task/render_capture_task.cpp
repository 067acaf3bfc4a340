/*
 * Shows a full-screen picture between the planes below a depth split and those above it, and makes
 * it vanish over a duration. Messages set the split, the duration and the enabled value, which the
 * shared base turns into a start and an end time. Its Pass then cuts the frame into three
 * iterations; after the empty middle one it calls the subclass's UpdatePicture, while enabled, and
 * DrawPicture. The fade changes vertex alpha, while the wipe rewrites the alpha of its own
 * texture.
 */
#include "task/render_capture_task.h"

#include <algorithm>

#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "graphics/image_handle.h"
#include "task/effect_blocks.h"
#include "task/effect_image_ref.h"
#include "task/task_factory.h"

namespace qn {

// Level k is still opaque at step 256 - k and gone at step 511 - k. At step 256, level 100 gives
// gone = 100 and alpha 155. Step 0 gives 255 for every level, step 512 gives 0.
uint8_t WipeAlpha(uint32_t n, uint32_t k) {
  const int32_t gone = std::clamp(int32_t(n) - 256 + int32_t(k), 0, 255);
  return uint8_t(255 - gone);
}

uint32_t WipeStep(uint32_t elapsed, int32_t duration) {
  const uint32_t d = duration > 0 ? uint32_t(duration) : 1u;
  // Elapsed time is capped at the duration and the product is 64-bit, so late calls stay at 512
  // without overflow. 15 of 60 gives 128.
  const uint32_t n = uint32_t(uint64_t(std::min(elapsed, d)) * 512 / d);
  return n > 511 ? 512 : n;
}

void ApplyWipeAlphas(uint8_t* pixels, int32_t pitch, uint32_t format, uint32_t w, uint32_t h, const uint8_t* rule,
                     uint32_t rule_stride, uint32_t step) {
  const bool sixteen = format == qnD3DFormat::A4R4G4B4;
  uint8_t table[256];
  // Alpha depends only on the level, so 256 values serve the whole picture. A4R4G4B4 keeps just
  // the high nibble: 155 (0x9B) becomes 0x90.
  for (uint32_t k = 0; k < 256; ++k) table[k] = uint8_t(WipeAlpha(step, k) & (sixteen ? 0xF0 : 0xFF));
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = pixels + int64_t(y) * pitch;
    const uint8_t* levels = rule + uint64_t(y) * rule_stride;  // B, G, R, A
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t a = table[levels[x * 4]];
      if (sixteen) {
        // The high byte holds alpha above red, so the red nibble has to be kept.
        row[x * 2 + 1] = uint8_t((row[x * 2 + 1] & 0x0F) | a);
      } else {
        row[x * 4 + 3] = a;
      }
    }
  }
}

uint32_t WipePictureFormat(uint32_t captured_format) {
  switch (captured_format) {
    case qnD3DFormat::R5G6B5:
    case qnD3DFormat::X1R5G5B5:
    case qnD3DFormat::A1R5G5B5:
    case qnD3DFormat::A4R4G4B4: return qnD3DFormat::A4R4G4B4;
    default: return qnD3DFormat::A8R8G8B8;
  }
}

}  // namespace qn

// ---- common

qnTaskRenderCapture::qnTaskRenderCapture(const qnTaskCreateArgs& args) : qnTaskRenderEffect(args, 1) {
  quad_ = qn::MakeRenderQuad(0, 0, float(backbuffer_width()), float(backbuffer_height()), texture_width(),
                             texture_height(), 0xFFFFFFFFu);
}

void qnTaskRenderCapture::TakeBlock(float split, int32_t duration) {
  split_ = split;
  duration_ = duration;
  // Must follow the store of duration_, from which SetEnabled derives end_. Passing the current
  // value restarts the clock and keeps the enabled state.
  if (enabled_ != 0) SetEnabled(enabled_);
}

void qnTaskRenderCapture::SetEnabled(int32_t value) {
  enabled_ = value;
  if (value == 0) return;
  start_ = uint32_t(frame_time());
  // A duration of 0 or less counts as 1, so the end never lies before the start.
  end_ = start_ + uint32_t(EffectiveDuration());
}

intptr_t qnTaskRenderCapture::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2,
                                            intptr_t p3, intptr_t* out) {
  return qnTaskRenderEffect::HandleMessage(sender, type, p1, p2, p3, out);
}

int32_t qnTaskRenderCapture::Pass(int pass, qnFramePassInfo* info) {
  qnD3DDevice* d = device();
  switch (pass) {
    case kFramePassStart: ReportWholeScreenDirty(info); return 1;
    case kFramePassBeforeIteration:
      switch (info->iteration) {
        case 0:
          d->SelectRenderTarget(0);
          d->ClearTarget(0xFF000000u);
          SetRange(info, 0.0f, split_);
          return 1;
        case 1:
          // The picture stands for the planes that were captured: none drawn here.
          SetRange(info, -1.0f, -1.0f);
          return 1;
        default:
          d->SelectRenderTarget(0);
          d->ClearDepth();
          SetRange(info, split_, qn::kRenderDepthEnd);
          return 0;
      }
    case kFramePassAfterIteration:
      if (info->iteration == 1) {
        // While disabled the last state is kept: before the first enable start_ is 0, and time
        // counted from it could end the effect too early. The unsigned difference stays right when
        // the clock wraps.
        if (enabled_ != 0) UpdatePicture(uint32_t(frame_time()) - start_);
        d->SelectRenderTarget(0);
        // Depth left by the lower planes must not hide the quad, which lies at z 0.5.
        d->ClearDepth();
        DrawPicture();
      }
      return 0;
    case kFramePassEnd:
      // Message 302 answers 0 from here until the next enable. Pass goes on drawing the picture,
      // without updating it.
      if (enabled_ != 0 && uint32_t(frame_time()) >= end_) enabled_ = 0;
      return 0;
    default: return 0;
  }
}

// ---- draw

qnTaskRenderDraw::qnTaskRenderDraw(const qnTaskCreateArgs& args) : qnTaskRenderCapture(args) { InstallCallback(); }

intptr_t qnTaskRenderDraw::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                         intptr_t* out) {
  switch (type) {
    case kRenderMsgDrawBlock: {
      qnRenderDrawBlock b;
      if (pool_granted() && qn::ReadEffectBlock(p2, &b)) TakeBlock(b.depth_split, b.duration);
      return 0;
    }
    case kRenderMsgDrawEnable:
      if (pool_granted()) SetEnabled(int32_t(p2));
      return 0;
    case kRenderMsgDrawAccept: return 0;
    default: return qnTaskRenderCapture::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

void qnTaskRenderDraw::UpdatePicture(uint32_t elapsed) {
  // Linear in time: 20 of 60 gives 5100 / 60 = 85, so alpha 170 and colour 0xAAFFFFFF.
  // EffectiveDuration is at least 1, which rules out a division by zero.
  const uint32_t d = uint32_t(std::min<uint64_t>(255, uint64_t(elapsed) * 255 / uint32_t(EffectiveDuration())));
  for (qnTexturedScreenVertex& v : quad_.v) v.color = (255 - d) << 24 | 0x00FFFFFFu;
}

// Code -1 is the pool's first texture, so this task keeps its use of the pool until it is
// destroyed.
void qnTaskRenderDraw::DrawPicture() { DrawQuad(quad_, -1, 0, 1, 0); }

// ---- wipe

qnTaskRenderWipe::qnTaskRenderWipe(const qnTaskCreateArgs& args) : qnTaskRenderCapture(args) {
  if (!pool_granted()) return;
  qnD3DDevice* d = device();
  pf::Texture8* captured = d->GetFirstRenderTargetTexture();
  uint32_t w = 0, h = 0, format = 0;
  if (!GetTextureLevelDesc(captured, &w, &h, &format)) {
    // Clears pool_granted(), so the block and enable messages are ignored from then on; the return
    // also skips the callback.
    RefusePool();
    return;
  }
  // The picture is taken once, now: the copy outlives the pool.
  pf::Texture8* copy = d->CreateTexture(format, 1, &w, &h);
  if (copy && !d->CopyTexture(captured, copy)) {
    ReleaseTexture(copy);
    copy = nullptr;
  }
  // Has to wait for the copy, since the captured texture belongs to the pool. pool_granted() stays
  // true, so the callback and the messages still work.
  ReleasePool();
  if (copy) {
    picture_ = d->ConvertTexture(qn::WipePictureFormat(format), copy);
    ReleaseTexture(copy);
  }
  InstallCallback();
}

qnTaskRenderWipe::~qnTaskRenderWipe() {
  ReleaseTexture(picture_);
  qnImageHandle::ReleaseIfSet(rule_);
}

intptr_t qnTaskRenderWipe::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                         intptr_t* out) {
  switch (type) {
    case kRenderMsgWipeBlock: {
      qnRenderWipeBlock b;
      if (!pool_granted() || !qn::ReadEffectBlock(p2, &b)) return 0;
      TakeBlock(b.depth_split, b.duration);
      if (b.rule_image != 0) PrepareRule(b.rule_image);
      // Step 0 makes the pixels under the rule opaque again, enabled or not. It needs rule_, so it
      // follows PrepareRule; an image id of 0 keeps the earlier rule.
      UpdatePicture(0);
      return 0;
    }
    case kRenderMsgWipeEnable:
      if (pool_granted()) SetEnabled(int32_t(p2));
      return 0;
    default: return qnTaskRenderCapture::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

void qnTaskRenderWipe::PrepareRule(uint32_t rule_image_id) {
  // The old rule goes first, so each early return below leaves none, and UpdatePicture then leaves
  // the picture untouched.
  qnImageHandle::ReleaseIfSet(rule_);
  rule_ = nullptr;
  const qnImageHandle* source = qn::ScriptImageById(rule_image_id);
  // ApplyWipeAlphas steps through the rule in 4-byte pixels.
  if (!source || source->GetBytesPerPixel() != 4) return;
  uint32_t sw = 0, sh = 0;
  source->GetSize(&sw, &sh);
  const int32_t w = backbuffer_width(), h = backbuffer_height();
  if (w <= 0 || h <= 0 || sw == 0 || sh == 0) return;
  qnImageHandle* scaled = qnImageHandle::New();
  if (!scaled->CreateBlank(uint32_t(w), uint32_t(h), 4)) {
    qnImageHandle::Release(scaled);
    return;
  }
  BlitCopy(GlyphBlitRequest(PixelViewOf(*scaled->image), 0, 0, w, h, PixelViewOf(*source->image), 0, 0, int32_t(sw),
                            int32_t(sh)));
  rule_ = scaled;
}

void qnTaskRenderWipe::UpdatePicture(uint32_t elapsed) {
  uint32_t tw = 0, th = 0, format = 0;
  if (!rule_ || !GetTextureLevelDesc(picture_, &tw, &th, &format)) return;
  if (format != qnD3DFormat::A8R8G8B8 && format != qnD3DFormat::X8R8G8B8 && format != qnD3DFormat::A4R4G4B4) return;
  uint32_t rw = 0, rh = 0;
  rule_->GetSize(&rw, &rh);
  int32_t pitch = 0;
  uint8_t* pixels = LockTexture(picture_, nullptr, &pitch);
  if (!pixels) return;
  // The screen rectangle, within the texture as well as the rule.
  qn::ApplyWipeAlphas(pixels, pitch, format, std::min(tw, rw), std::min(th, rh), rule_->GetPixels(), rule_->GetStride(),
                      qn::WipeStep(elapsed, duration()));
  UnlockTexture(picture_);
}

void qnTaskRenderWipe::DrawPicture() { DrawQuad(quad_, picture_, 0, 0); }
