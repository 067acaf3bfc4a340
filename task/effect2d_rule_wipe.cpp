/*
 * Turns a setup block into a region, a work image and a clipped rule rectangle, then draws the
 * frames of a rule-image wipe from them. SetUpArea either fills width_, height_ and rule_ together
 * or leaves them empty. Each intermediate frame looks the pictures up again, computes only the
 * rule rectangle and uploads that; the last frame comes straight from the after picture. The
 * blending kinds also rewrite colour bytes in the before picture itself, not in a copy.
 */
#include "task/effect2d_rule_wipe.h"

#include <algorithm>
#include <cstdint>

#include "graphics/image.h"
#include "task/task_numbers.h"

namespace qn {

// The sum is made in 64 bits, where two 32-bit values cannot overflow, then clamped: 2147483640 +
// 20 gives 2147483647.
int32_t AddPositions(int32_t a, int32_t b) {
  return int32_t(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace qn

qnRuleWipeTask::qnRuleWipeTask(Kind kind, uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings,
                               qnScreen* screen)
    : qnEffect2DTask(frame_rate, id, name, settings, screen), kind_(kind) {}

bool qnRuleWipeTask::IsSetupMessage(qnTaskMessageType type) const {
  return type == (kind_ == Kind::kTimedLevels ? kTaskMsgEff2DWipe3Setup : kTaskMsgEff2DWipeSetup);
}

bool qnRuleWipeTask::AcceptSetup(qnTaskMessageType, intptr_t block) {
  qnWipeArea area{};
  if (kind_ == Kind::kTimedLevels) {
    qnWipe3Block b;
    // Without a block all words stay zero: image id 0 names no picture, so SetUpArea lets the old
    // pictures go and refuses the setup.
    if (!qn::ReadEffectBlock(block, &b)) return SetUpArea(area);
    duration_ = std::max(b.spread, 1);
    change_time_ = std::max(b.change_time, 1u);
    area = b.area;
  } else {
    qnWipeBlock b;
    if (!qn::ReadEffectBlock(block, &b)) return SetUpArea(area);
    duration_ = std::max(b.duration, 1);
    area = b.area;
  }
  return SetUpArea(area);
}

// The region is what both pictures hold from their positions on: a position
// that would reach past a picture is limited instead of read outside it.
bool qnRuleWipeTask::SetUpArea(const qnWipeArea& area) {
  area_ = area;
  // Emptied first, so that a refusal below leaves no region of an earlier setup to draw.
  width_ = height_ = 0;
  rule_ = {};
  DropWorkImage();
  // Each word is taken (or its old picture let go) whatever the others hold.
  const bool named_before = before_.Take(area.image1);
  const bool named_after = after_.Take(area.image2);
  const bool named_rule = rule_image_.Take(area.rule_image);
  if (!named_before || !named_after || !named_rule || area.x1 < 0 || area.y1 < 0 || area.x2 < 0 || area.y2 < 0)
    return false;
  qnImage* before = before_.Covering(area.x1, area.y1);
  qnImage* after = after_.Covering(area.x2, area.y2);
  qnImage* rule = rule_image_.Covering(0, 0);
  if (!before || !after || !rule) return false;
  // The smaller remainder counts: a before picture 800 wide used from x1 = 100 and an after
  // picture 640 wide used from x2 = 0 give min(700, 640) = 640. A position exactly on a picture's
  // edge passes Covering but leaves 0 here and is refused below.
  width_ = int32_t(std::min<int64_t>(int64_t{before->width} - area.x1, int64_t{after->width} - area.x2));
  height_ = int32_t(std::min<int64_t>(int64_t{before->height} - area.y1, int64_t{after->height} - area.y2));
  if (width_ <= 0 || height_ <= 0 || !MakeWorkImage(width_, height_)) {
    width_ = height_ = 0;
    return false;
  }
  rule_ = qn::FitRuleRegion(width_, height_, area.rule_x, area.rule_y, rule->width, rule->height);
  // Clear pixels of the before picture take the after picture's colour, so
  // that the blend never shows the colour hidden under them.
  if (kind_ != Kind::kHardSwitch)
    qn::TakeColourUnderClearPixels(qn::RowsAt(*before, area.x1, area.y1), qn::RowsAt(*after, area.x2, area.y2), width_,
                                   height_);
  return true;
}

// Swaps only the two pictures; times, positions and the rule image stay. The new ones wait in
// local references until both have passed, so a failure leaves the old pair in place.
void qnRuleWipeTask::ReplaceImages(intptr_t block) {
  qnWipeArea words{};
  if (kind_ == Kind::kTimedLevels) {
    qnWipe3Block b;
    if (!qn::ReadEffectBlock(block, &b)) return;
    words = b.area;
  } else {
    qnWipeBlock b;
    if (!qn::ReadEffectBlock(block, &b)) return;
    words = b.area;
  }
  qn::EffectImageRef before, after;
  if (!before.Take(words.image1) || !after.Take(words.image2)) return;
  // The region is not computed again: new pictures must cover it, or the
  // old ones stay.
  if (set_up() && (!before.Covering(int64_t{area_.x1} + width_, int64_t{area_.y1} + height_) ||
                   !after.Covering(int64_t{area_.x2} + width_, int64_t{area_.y2} + height_)))
    return;
  area_.image1 = words.image1;
  area_.image2 = words.image2;
  before_.MoveFrom(before);
  after_.MoveFrom(after);
}

// A timed-level wipe ends when level 0, the last to start, has finished changing: 600 + 200 gives
// 800. The sum is limited because a very large change time would wrap to an early end.
uint32_t qnRuleWipeTask::EndTime() const {
  if (kind_ != Kind::kTimedLevels) return uint32_t(duration_);
  return uint32_t(std::min<uint64_t>(uint64_t(duration_) + change_time_, UINT32_MAX));
}

void qnRuleWipeTask::OnStart() {
  if (kind_ == Kind::kTimedLevels) qn::LevelStartTimes(duration_, level_start_);
}

bool qnRuleWipeTask::PicturesCover(qnImage** before, qnImage** after, qnImage** rule) const {
  *before = before_.Covering(int64_t{area_.x1} + width_, int64_t{area_.y1} + height_);
  *after = after_.Covering(int64_t{area_.x2} + width_, int64_t{area_.y2} + height_);
  *rule = rule_image_.Covering(rule_.width, rule_.height);
  return *before && *after && *rule && work();
}

void qnRuleWipeTask::DrawIntermediate(uint32_t elapsed) {
  qnImage *before, *after, *rule;
  if (rule_.width <= 0 || rule_.height <= 0 || !PicturesCover(&before, &after, &rule)) return;
  const qn::PixelRows levels = qn::RowsAt(*rule, 0, 0);
  // All rows begin at the same region pixel: with x1 = 100 and rule_.x = 20, column 120 of the
  // before picture goes to column 20 of the work image.
  const qn::PixelRows a = qn::RowsAt(*before, int64_t{area_.x1} + rule_.x, int64_t{area_.y1} + rule_.y);
  const qn::PixelRows b = qn::RowsAt(*after, int64_t{area_.x2} + rule_.x, int64_t{area_.y2} + rule_.y);
  const qn::PixelRows out = qn::RowsAt(*work(), rule_.x, rule_.y);
  qn::LevelWeights weights;
  switch (kind_) {
    case Kind::kSoftBand:
      qn::SweepWeights(elapsed, duration_, weights);
      qn::BlendByRule(levels, a, b, out, rule_.width, rule_.height, weights);
      break;
    case Kind::kHardSwitch:
      qn::SwitchByRule(levels, a, b, out, rule_.width, rule_.height, qn::SwitchLevel(elapsed, duration_));
      break;
    case Kind::kTimedLevels:
      qn::TimedLevelWeights(elapsed, level_start_, change_time_, weights);
      qn::BlendByRule(levels, a, b, out, rule_.width, rule_.height, weights);
      break;
  }
  Upload(work_handle(), rule_.x, rule_.y, rule_.width, rule_.height, qn::AddPositions(area_.dest_x, rule_.x),
         qn::AddPositions(area_.dest_y, rule_.y));
}

// Uploads the whole region, so the parts outside the rule rectangle, which no intermediate frame
// touches, change here at once.
void qnRuleWipeTask::DrawFinal() {
  Upload(after_.handle(), area_.x2, area_.y2, width_, height_, area_.dest_x, area_.dest_y);
}
