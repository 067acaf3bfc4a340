// Task_Eff2D_Fade: a uniform cross-fade from one picture to another over a
// region both of them hold.
#pragma once

#include <cstdint>

#include "task/effect2d_task.h"
#include "task/effect_blocks.h"
#include "task/effect_image_ref.h"

// Cross-fades between two pictures by supplying set-up, end time and drawing steps to the base
// class through overrides; these share the region, duration and picture references that an
// accepted set-up fills in.
class Task_Eff2D_Fade : public qnEffect2DTask {
 public:
  using qnEffect2DTask::qnEffect2DTask;

  int32_t region_width() const { return width_; }
  int32_t region_height() const { return height_; }

 protected:
  bool IsSetupMessage(qnTaskMessageType type) const override;
  bool AcceptSetup(qnTaskMessageType type, intptr_t block) override;
  void ReplaceImages(intptr_t block) override;
  uint32_t EndTime() const override { return uint32_t(duration_); }
  void DrawIntermediate(uint32_t elapsed) override;
  void DrawFinal() override;

 private:
  qnFadeBlock block_{};
  int32_t duration_ = 1;
  // Both are 0 until a set-up succeeds, and again after a refused one.
  int32_t width_ = 0, height_ = 0;
  qn::EffectImageRef before_, after_;
};
