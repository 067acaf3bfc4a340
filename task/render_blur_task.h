// qnTaskRenderBlur (type 35): a trail behind the band between two depths.
// Each frame the band is drawn fresh into one pool texture, the previous
// frame's result (in the other) is laid over it transformed about the screen
// centre and tinted by the block's colour, whose alpha sets the trail's
// strength, and the result goes to the screen; the two textures swap roles
// every frame.
#pragma once

#include <cstdint>

#include "task/render_effect_task.h"
#include "task/render_messages.h"

class qnTaskRenderBlur : public qnTaskRenderEffect {
 public:
  explicit qnTaskRenderBlur(const qnTaskCreateArgs& args);

  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  const qnBlurBlock& block() const { return block_; }
  // 0 or 1: the pool texture (0 or 1) the band goes into this frame.
  int turn() const { return turn_; }
  bool skips_trail() const { return skip_trail_; }

 protected:
  int32_t Pass(int pass, qnFramePassInfo* info) override;

 private:
  void Composite();

  // Until a block arrives: no transform, no trail (colour 0), the full range.
  qnBlurBlock block_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0, 0, 0, 0, 0.0f, qn::kRenderDepthEnd};
  qnBlurBlock applied_{};
  int turn_ = 0;
  bool skip_trail_ = false;
  float centre_x_ = 0.0f, centre_y_ = 0.0f;  // minus half the back buffer
  qn::RenderQuad quad_{};                    // the full back buffer
};
