/*
 * Blends two pictures over a region both hold, with one weight for all pixels, into a work image
 * that is uploaded at each intermediate step. The draws rely on the region and work image that a
 * successful set-up leaves behind. The final draw goes round the work image and uploads the second
 * picture itself.
 */
#include "task/effect2d_fade.h"

#include <algorithm>

#include "graphics/image.h"
#include "task/task_numbers.h"

bool Task_Eff2D_Fade::IsSetupMessage(qnTaskMessageType type) const { return type == kTaskMsgEff2DFadeSetup; }

// The region is the block's, limited to what both pictures hold from their
// positions on.
bool Task_Eff2D_Fade::AcceptSetup(qnTaskMessageType, intptr_t block) {
  // The former region and work image go first, so a refused set-up cannot leave them in use.
  block_ = {};
  width_ = height_ = 0;
  DropWorkImage();
  const bool read = qn::ReadEffectBlock(block, &block_);
  const bool named_before = before_.Take(block_.image1);
  const bool named_after = after_.Take(block_.image2);
  if (!read || !named_before || !named_after) return false;
  duration_ = std::max(block_.duration, 1);
  if (block_.x1 < 0 || block_.y1 < 0 || block_.x2 < 0 || block_.y2 < 0) return false;
  qnImage* before = before_.Covering(block_.x1, block_.y1);
  qnImage* after = after_.Covering(block_.x2, block_.y2);
  if (!before || !after) return false;
  // The smallest of three widths wins: a block width of 400, with 340 columns left in the first
  // picture and 500 in the second, gives 340.
  width_ =
      int32_t(std::min({int64_t{block_.width}, int64_t{before->width} - block_.x1, int64_t{after->width} - block_.x2}));
  height_ = int32_t(
      std::min({int64_t{block_.height}, int64_t{before->height} - block_.y1, int64_t{after->height} - block_.y2}));
  if (width_ <= 0 || height_ <= 0 || !MakeWorkImage(width_, height_)) {
    width_ = height_ = 0;
    return false;
  }
  // This writes into the source pictures themselves. A fully clear pixel takes the other picture's
  // colour, so its hidden colour does not tint the blend.
  qn::ShareColourUnderClearPixels(qn::RowsAt(*before, block_.x1, block_.y1), qn::RowsAt(*after, block_.x2, block_.y2),
                                  width_, height_);
  return true;
}

// Both new pictures must be found and cover the region in use before either is exchanged;
// otherwise the old pair stays. Positions, size and duration in the new block are ignored.
void Task_Eff2D_Fade::ReplaceImages(intptr_t block) {
  qnFadeBlock words;
  if (!qn::ReadEffectBlock(block, &words)) return;
  qn::EffectImageRef before, after;
  if (!before.Take(words.image1) || !after.Take(words.image2)) return;
  if (set_up() && (!before.Covering(int64_t{block_.x1} + width_, int64_t{block_.y1} + height_) ||
                   !after.Covering(int64_t{block_.x2} + width_, int64_t{block_.y2} + height_)))
    return;
  block_.image1 = words.image1;
  block_.image2 = words.image2;
  before_.MoveFrom(before);
  after_.MoveFrom(after);
}

void Task_Eff2D_Fade::DrawIntermediate(uint32_t elapsed) {
  qnImage* before = before_.Covering(int64_t{block_.x1} + width_, int64_t{block_.y1} + height_);
  qnImage* after = after_.Covering(int64_t{block_.x2} + width_, int64_t{block_.y2} + height_);
  if (!before || !after || !work()) return;
  qn::CrossFade(qn::RowsAt(*before, block_.x1, block_.y1), qn::RowsAt(*after, block_.x2, block_.y2),
                qn::RowsAt(*work(), 0, 0), width_, height_, qn::FadeWeight(elapsed, duration_));
  Upload(work_handle(), 0, 0, width_, height_, block_.dest_x, block_.dest_y);
}

void Task_Eff2D_Fade::DrawFinal() {
  // At weight 256 the blend equals the second picture byte for byte, so ending on the picture
  // itself causes no jump.
  Upload(after_.handle(), block_.x2, block_.y2, width_, height_, block_.dest_x, block_.dest_y);
}
