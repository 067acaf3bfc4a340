// qnTaskRenderMosaic (type 36): the band between two depths shown as blocks
// of cell width x cell height back-buffer pixels over an area, tinted by a
// colour, over the planes below it. The band is shrunk by the cell size into
// the second pool texture with point sampling and enlarged back.
#pragma once

#include <cstdint>

#include "task/render_effect_task.h"
#include "task/render_messages.h"

class qnTaskRenderMosaic : public qnTaskRenderEffect {
 public:
  explicit qnTaskRenderMosaic(const qnTaskCreateArgs& args);

  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // The block as applied: area scaled to back-buffer pixels.
  const qnMosaicBlock& block() const { return block_; }
  bool quad_built() const { return quad_built_; }

 protected:
  int32_t Pass(int pass, qnFramePassInfo* info) override;

 private:
  void Composite();

  qnMosaicBlock block_{0, 0, 0, 0, 1.0f, 1.0f, 0.0f, qn::kRenderDepthEnd, 0};
  qnMosaicBlock applied_{};  // the block at the last pass 5; zeros before
  float scale_x_ = 1.0f, scale_y_ = 1.0f;
  bool quad_built_ = false;
  qn::RenderQuad unshrunk_{};
};
