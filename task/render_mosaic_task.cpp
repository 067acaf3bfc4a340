#include "task/render_mosaic_task.h"

#include <cstring>

#include "graphics/screen.h"
#include "task/effect_blocks.h"
#include "task/task_factory.h"

qnTaskRenderMosaic::qnTaskRenderMosaic(const qnTaskCreateArgs& args) : qnTaskRenderEffect(args, 2) {
  int32_t logical_w = 0, logical_h = 0;
  if (screen()) screen()->GetLogicalSize(&logical_w, &logical_h);
  scale_x_ = logical_w > 0 ? float(backbuffer_width()) / float(logical_w) : 1.0f;
  scale_y_ = logical_h > 0 ? float(backbuffer_height()) / float(logical_h) : 1.0f;
  InstallCallback();
}

intptr_t qnTaskRenderMosaic::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2,
                                           intptr_t p3, intptr_t* out) {
  switch (type) {
    case kRenderMsgMosaicBlock: {
      qnMosaicBlock b;
      if (!pool_granted() || !qn::ReadEffectBlock(p2, &b)) return 0;
      b.x *= scale_x_;
      b.width *= scale_x_;
      b.y *= scale_y_;
      b.height *= scale_y_;
      block_ = b;
      // The area is fixed by the first block; later ones change the cells,
      // the band and the colour.
      if (!quad_built_) {
        unshrunk_ =
            qn::MakeRenderQuad(b.x, b.y, b.x + b.width, b.y + b.height, texture_width(), texture_height(), 0xFFFFFFFFu);
        quad_built_ = true;
      }
      return 0;
    }
    case kRenderMsgMosaicEnable:
      if (pool_granted()) enabled_ = int32_t(p2);
      return 0;
    default: return qnTaskRenderEffect::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

int32_t qnTaskRenderMosaic::Pass(int pass, qnFramePassInfo* info) {
  if (enabled_ == 0 || !quad_built_) return 0;
  switch (pass) {
    case kFramePassStart:
      // Nothing redrawn on the mosaic's account while neither it nor the
      // planes changed.
      if (std::memcmp(&block_, &applied_, sizeof block_) == 0 && !RendererReportsDirty(*info)) return 0;
      ReportWholeScreenDirty(info);
      return 1;
    case kFramePassBeforeIteration: return DrawAroundBand(info, 1, 0, block_.depth_from, block_.depth_to);
    case kFramePassAfterIteration:
      if (info->iteration == 1) Composite();
      return 0;
    case kFramePassEnd: applied_ = block_; return 0;
    default: return 0;
  }
}

void qnTaskRenderMosaic::Composite() {
  qnD3DDevice* d = device();
  int saved_mag = 0, saved_min = 0;
  d->GetTextureFilters(&saved_mag, &saved_min);
  d->SetTextureFilters(0, 0);  // point sampling keeps each cell one colour

  // Shrink the band (now in pool texture 0) by the cell size into pool texture 1.
  d->SelectRenderTarget(2);
  d->ClearTarget(0);
  qn::RenderQuad shrunk = unshrunk_;
  for (qnTexturedScreenVertex& v : shrunk.v) {
    v.x = block_.cell_width != 0 ? v.x / block_.cell_width : 0.0f;
    v.y = block_.cell_height != 0 ? v.y / block_.cell_height : 0.0f;
    v.color = 0xFFFFFFFFu;
  }
  DrawQuad(shrunk, -1, 0, 0, 1);  // forced, so the point filters take effect

  // Enlarge it back over the area, tinted.
  d->SelectRenderTarget(0);
  d->ClearDepth();
  qn::RenderQuad enlarged = unshrunk_;
  for (int i = 0; i < 4; ++i) {
    enlarged.v[i].u = shrunk.v[i].x / texture_width();
    enlarged.v[i].v = shrunk.v[i].y / texture_height();
    enlarged.v[i].color = block_.color;
  }
  DrawQuad(enlarged, -2, 0, 0, 0);
  d->SetTextureFilters(saved_mag, saved_min);
  d->SetRenderPreset(0, 0, 1);
}
