// qnTaskRenderShade (type 37): the band between two depths, on an opaque
// black ground, laid over the planes below it 49 times, shifted by up to 3
// pixels each way, each copy the weaker the farther it lies from the centre:
// a soft, dark halo.
#pragma once

#include <cstdint>
#include <vector>

#include "task/render_effect_task.h"
#include "task/render_messages.h"

class qnTaskRenderShade : public qnTaskRenderEffect {
 public:
  static constexpr int kCopies = 49;
  static constexpr int kMaxRadius = 4;

  explicit qnTaskRenderShade(const qnTaskCreateArgs& args);

  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  const qnShadeBlock& block() const { return block_; }
  // The six vertices of each copy, copies in ring order from the centre.
  const std::vector<qnTexturedScreenVertex>& copies() const { return copies_; }
  // Copy q's pixel offset (x, y).
  static void CopyOffset(int q, int* x, int* y);

 protected:
  int32_t Pass(int pass, qnFramePassInfo* info) override;

 private:
  void SetCopyAlphas();

  qnShadeBlock block_{0, 0.0f, qn::kRenderDepthEnd};
  std::vector<qnTexturedScreenVertex> copies_;
};
