/*
 * Shows or hides one picture by rewriting the alpha of a copy of it, pixel by pixel, as the level
 * in a rule image says. Set-up reads one of two block layouts, chosen by timed_levels_, limits the
 * area and fills the work image. Each intermediate draw recomputes the alpha inside the fitted
 * rule region and uploads that part; the final draw computes the end time and uploads the whole
 * area. Colours are written only at set-up, so Compute needs a work image made there.
 */
#include "task/effect2d_alpha_wipe.h"

#include <algorithm>
#include <cstring>

#include "graphics/image.h"
#include "task/effect2d_rule_wipe.h"
#include "task/task_numbers.h"

qnAlphaWipeTask::qnAlphaWipeTask(bool timed_levels, uint32_t frame_rate, int32_t id, const char* name,
                                 qnTaskSettings* settings, qnScreen* screen)
    : qnEffect2DTask(frame_rate, id, name, settings, screen), timed_levels_(timed_levels) {}

bool qnAlphaWipeTask::IsSetupMessage(qnTaskMessageType type) const {
  return type == (timed_levels_ ? kTaskMsgEff2DWipeAlpha3Setup : kTaskMsgEff2DWipeAlphaSetup);
}

bool qnAlphaWipeTask::AcceptSetup(qnTaskMessageType, intptr_t block) {
  qnWipeAlphaArea area{};
  if (timed_levels_) {
    qnWipeAlpha3Block b;
    // An unreadable block still passes through SetUpArea with an empty area: that clears the
    // former region and work image, and the zero width makes it refuse.
    if (!qn::ReadEffectBlock(block, &b)) return SetUpArea(area);
    duration_ = std::max(b.spread, 1);
    change_time_ = std::max(b.change_time, 1u);
    area = b.area;
  } else {
    qnWipeAlphaBlock b;
    if (!qn::ReadEffectBlock(block, &b)) return SetUpArea(area);
    duration_ = std::max(b.duration, 1);
    area = b.area;
  }
  return SetUpArea(area);
}

// The block's rectangle is limited to what the picture holds from (x, y) on.
bool qnAlphaWipeTask::SetUpArea(const qnWipeAlphaArea& area) {
  area_ = area;
  width_ = height_ = 0;
  rule_ = {};
  DropWorkImage();
  const bool named_image = image_.Take(area.image);
  const bool named_rule = rule_image_.Take(area.rule_image);
  if (!named_image || !named_rule || area.x < 0 || area.y < 0) return false;
  qnImage* image = image_.Covering(area.x, area.y);
  qnImage* rule = rule_image_.Covering(0, 0);
  if (!image || !rule) return false;
  // A picture 800 wide leaves 100 columns from x = 700 on, so a block width of 300 becomes 100.
  // The subtraction is done in 64 bits.
  width_ = int32_t(std::min<int64_t>(area.width, int64_t{image->width} - area.x));
  height_ = int32_t(std::min<int64_t>(area.height, int64_t{image->height} - area.y));
  if (width_ <= 0 || height_ <= 0 || !MakeWorkImage(width_, height_)) {
    width_ = height_ = 0;
    return false;
  }
  rule_ = qn::FitRuleRegion(width_, height_, area.rule_x, area.rule_y, rule->width, rule->height);
  // The work image starts as the picture; fading in, with every alpha at 0.
  qnImage* out = work();
  qnImage::CopyRectTo(*image, *out, 0, 0, area.x, area.y, width_, height_);
  // Compute does not touch pixels outside the rule region, so they keep the alpha set here.
  if (area.mode != 0)
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x) out->PixelAddress(uint32_t(x), uint32_t(y))[3] = 0;
  return true;
}

// Takes only the picture from the new block; the rule image, positions and times stay. The
// candidate is held in a local reference and must cover the area in use, so a refused one leaves
// the effect as it was.
void qnAlphaWipeTask::ReplaceImages(intptr_t block) {
  qnWipeAlphaArea words{};
  if (timed_levels_) {
    qnWipeAlpha3Block b;
    if (!qn::ReadEffectBlock(block, &b)) return;
    words = b.area;
  } else {
    qnWipeAlphaBlock b;
    if (!qn::ReadEffectBlock(block, &b)) return;
    words = b.area;
  }
  qn::EffectImageRef image;
  if (!image.Take(words.image)) return;
  if (set_up() && !image.Covering(int64_t{area_.x} + width_, int64_t{area_.y} + height_)) return;
  area_.image = words.image;
  image_.MoveFrom(image);
}

uint32_t qnAlphaWipeTask::EndTime() const {
  if (!timed_levels_) return uint32_t(duration_);
  // Level 0 starts last, at duration_, and needs change_time_ more: 1000 and 200 end at 1200. A
  // sum beyond 32 bits is held at UINT32_MAX instead of wrapping to an early end.
  return uint32_t(std::min<uint64_t>(uint64_t(duration_) + change_time_, UINT32_MAX));
}

void qnAlphaWipeTask::OnStart() {
  // Compute reads this table for the timed kind, so it must be filled before the first draw.
  if (timed_levels_) qn::LevelStartTimes(duration_, level_start_);
}

bool qnAlphaWipeTask::Compute(uint32_t elapsed) {
  qnImage* image = image_.Covering(int64_t{area_.x} + width_, int64_t{area_.y} + height_);
  qnImage* rule = rule_image_.Covering(rule_.width, rule_.height);
  if (!image || !rule || !work()) return false;
  qn::LevelWeights weights;
  if (timed_levels_) {
    qn::TimedLevelWeights(elapsed, level_start_, change_time_, weights);
  } else {
    qn::SweepWeights(elapsed, duration_, weights);
  }
  // The rule is read from its own corner, while picture and work image are both shifted by the
  // region's position so that they stay aligned. With area_.x at 10 and rule_.x at 5, rule column
  // 0 reads picture column 15 and writes work column 5.
  qn::AlphaByRule(qn::RowsAt(*rule, 0, 0), qn::RowsAt(*image, int64_t{area_.x} + rule_.x, int64_t{area_.y} + rule_.y),
                  qn::RowsAt(*work(), rule_.x, rule_.y), rule_.width, rule_.height, weights, area_.mode != 0);
  return true;
}

void qnAlphaWipeTask::DrawIntermediate(uint32_t elapsed) {
  if (rule_.width <= 0 || rule_.height <= 0 || !Compute(elapsed)) return;
  Upload(work_handle(), rule_.x, rule_.y, rule_.width, rule_.height, qn::AddPositions(area_.dest_x, rule_.x),
         qn::AddPositions(area_.dest_y, rule_.y));
}

void qnAlphaWipeTask::DrawFinal() {
  // At an end time that was not capped every weight is 256, so a fade-in ends on the picture's own
  // alpha: 200 * 256 >> 8 is 200.
  Compute(EndTime());
  Upload(work_handle(), 0, 0, width_, height_, area_.dest_x, area_.dest_y);
}
