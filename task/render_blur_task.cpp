/*
 * Drives a feedback trail from the passes of a frame. Messages store the block and the enable
 * flag, Pass picks the work for each stage, and Composite joins the old picture to the new one.
 * They share turn_, which flips only in the end pass, so that drawing and compositing within one
 * frame agree on the textures.
 */
#include "task/render_blur_task.h"

#include <cstring>

#include "graphics/geometry_vector.h"
#include "task/effect_blocks.h"
#include "task/task_factory.h"

qnTaskRenderBlur::qnTaskRenderBlur(const qnTaskCreateArgs& args) : qnTaskRenderEffect(args, 2) {
  quad_ = qn::MakeRenderQuad(0, 0, float(backbuffer_width()), float(backbuffer_height()), texture_width(),
                             texture_height(), 0xFFFFFFFFu);
  // Kept negative, so adding moves the screen centre to the origin and subtracting moves it back:
  // at width 640, x = 0 becomes -320 for the transform.
  centre_x_ = -float(backbuffer_width() >> 1);
  centre_y_ = -float(backbuffer_height() >> 1);
  InstallCallback();
}

intptr_t qnTaskRenderBlur::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                         intptr_t* out) {
  switch (type) {
    case kRenderMsgBlurBlock:
      if (pool_granted()) qn::ReadEffectBlock(p2, &block_);
      return 0;
    case kRenderMsgBlurEnable:
      if (pool_granted()) {
        enabled_ = int32_t(p2);
        // The other texture holds whatever was composited when the blur last
        // ran: never lay that stale picture over the first new frame.
        skip_trail_ = true;
      }
      return 0;
    default: return qnTaskRenderEffect::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

int32_t qnTaskRenderBlur::Pass(int pass, qnFramePassInfo* info) {
  // While disabled, turn_ stands still too.
  if (enabled_ == 0) return 0;
  switch (pass) {
    case kFramePassStart: ReportWholeScreenDirty(info); return 1;
    case kFramePassBeforeIteration: return DrawAroundBand(info, turn_ + 1, 0, block_.depth_from, block_.depth_to);
    case kFramePassAfterIteration:
      if (info->iteration == 1) Composite();
      return 0;
    case kFramePassEnd:
      turn_ = 1 - turn_;
      applied_ = block_;
      return 0;
    default: return 0;
  }
}

void qnTaskRenderBlur::Composite() {
  qnD3DDevice* d = device();
  if (!skip_trail_) {
    // The previous result, transformed about the centre, over the fresh band.
    d->ClearDepth();
    pf::Matrix m;
    static_assert(sizeof m.m == sizeof block_.matrix);
    std::memcpy(m.m, block_.matrix, sizeof m.m);
    qn::RenderQuad trail = quad_;
    for (qnTexturedScreenVertex& v : trail.v) {
      pf::Vector4 p{v.x + centre_x_, v.y + centre_y_, v.z, v.rhw};
      qn::Vec4Transform(&m, &p);
      v.x = block_.translate_x + p.x - centre_x_;
      v.y = block_.translate_y + p.y - centre_y_;
      v.z = p.z + block_.translate_z;
      v.rhw = p.w;
      v.color = block_.color;
    }
    // Picks the texture the band did not go into: with turn_ 0 the band is in 1 and this reads -2,
    // with turn_ 1 it reads -1.
    DrawQuad(trail, -(2 - turn_), 0, 0, 0);
  }
  skip_trail_ = false;
  d->SelectRenderTarget(0);
  d->ClearDepth();
  DrawQuad(quad_, -(turn_ + 1), 0, 0, 0);
}
