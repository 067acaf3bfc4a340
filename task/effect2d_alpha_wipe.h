// The alpha wipes: one picture appears or disappears through a rule image by
// its alpha alone, the highest levels first. Task_Eff2D_WipeAlpha sweeps a
// soft band of 256 levels; Task_Eff2D_WipeAlpha3 starts each level at its own
// time and changes it over a fixed time.
#pragma once

#include <cstdint>

#include "task/effect2d_task.h"
#include "task/effect_blocks.h"
#include "task/effect_image_ref.h"

class qnAlphaWipeTask : public qnEffect2DTask {
 public:
  qnAlphaWipeTask(bool timed_levels, uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings,
                  qnScreen* screen);

  int32_t region_width() const { return width_; }
  int32_t region_height() const { return height_; }
  qn::RuleRegion rule_region() const { return rule_; }

 protected:
  bool IsSetupMessage(qnTaskMessageType type) const override;
  bool AcceptSetup(qnTaskMessageType type, intptr_t block) override;
  void ReplaceImages(intptr_t block) override;
  uint32_t EndTime() const override;
  void OnStart() override;
  void DrawIntermediate(uint32_t elapsed) override;
  void DrawFinal() override;

 private:
  bool SetUpArea(const qnWipeAlphaArea& area);
  // Computes the picture for the elapsed time into the work image; false
  // when the pictures no longer cover the area.
  bool Compute(uint32_t elapsed);

  bool timed_levels_;
  qnWipeAlphaArea area_{};
  int32_t duration_ = 1;
  uint32_t change_time_ = 1;
  int32_t width_ = 0, height_ = 0;
  qn::RuleRegion rule_;
  uint32_t level_start_[256] = {};
  qn::EffectImageRef image_, rule_image_;
};

class Task_Eff2D_WipeAlpha : public qnAlphaWipeTask {
 public:
  Task_Eff2D_WipeAlpha(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings, qnScreen* screen)
      : qnAlphaWipeTask(false, frame_rate, id, name, settings, screen) {}
};
class Task_Eff2D_WipeAlpha3 : public qnAlphaWipeTask {
 public:
  Task_Eff2D_WipeAlpha3(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings, qnScreen* screen)
      : qnAlphaWipeTask(true, frame_rate, id, name, settings, screen) {}
};
