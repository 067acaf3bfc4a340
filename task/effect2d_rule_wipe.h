// The rule-image wipes between a before and an after picture: each pixel's
// level in the rule image (its blue byte) decides when it changes, the
// highest levels first. Task_Eff2D_Wipe blends through a soft band of 256
// levels, Task_Eff2D_Wipe2 switches each pixel at once, Task_Eff2D_Wipe3
// starts each level at its own time and changes it over a fixed time.
#pragma once

#include <cstdint>

#include "task/effect2d_task.h"
#include "task/effect_blocks.h"
#include "task/effect_image_ref.h"

class qnRuleWipeTask : public qnEffect2DTask {
 public:
  enum class Kind { kSoftBand, kHardSwitch, kTimedLevels };
  qnRuleWipeTask(Kind kind, uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings,
                 qnScreen* screen);

  // The region both pictures cover and the part of it the rule image covers.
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
  bool SetUpArea(const qnWipeArea& area);
  // The three pictures when they still cover the region (their handles may
  // have been given other pictures since the setup).
  bool PicturesCover(qnImage** before, qnImage** after, qnImage** rule) const;

  Kind kind_;
  qnWipeArea area_{};
  int32_t duration_ = 1;      // T: the duration, or the spread of the level starts
  uint32_t change_time_ = 1;  // B of the timed levels
  int32_t width_ = 0, height_ = 0;
  qn::RuleRegion rule_;
  uint32_t level_start_[256] = {};
  qn::EffectImageRef before_, after_, rule_image_;
};

class Task_Eff2D_Wipe : public qnRuleWipeTask {
 public:
  Task_Eff2D_Wipe(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings, qnScreen* screen)
      : qnRuleWipeTask(Kind::kSoftBand, frame_rate, id, name, settings, screen) {}
};
class Task_Eff2D_Wipe2 : public qnRuleWipeTask {
 public:
  Task_Eff2D_Wipe2(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings, qnScreen* screen)
      : qnRuleWipeTask(Kind::kHardSwitch, frame_rate, id, name, settings, screen) {}
};
class Task_Eff2D_Wipe3 : public qnRuleWipeTask {
 public:
  Task_Eff2D_Wipe3(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings, qnScreen* screen)
      : qnRuleWipeTask(Kind::kTimedLevels, frame_rate, id, name, settings, screen) {}
};

namespace qn {

// a + b for screen positions from script words, held to the 32-bit range.
int32_t AddPositions(int32_t a, int32_t b);

}  // namespace qn
