/*
 * Keeps the one work image of a screen transition, guards uploads to the screen, and works out
 * pixel addresses and the clipped rule rectangle.
 */
#include "task/effect2d_task.h"

#include <algorithm>

#include "graphics/image_handle.h"
#include "graphics/screen.h"

qnEffect2DTask::qnEffect2DTask(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings,
                               qnScreen* screen)
    : qnEffectTask(frame_rate, id, name, settings), screen_(screen) {}

qnEffect2DTask::~qnEffect2DTask() { DropWorkImage(); }

const qnImage* qnEffect2DTask::work_image() const { return work(); }

qnImage* qnEffect2DTask::work() const { return work_ && work_->image && work_->image->pixels ? work_->image : nullptr; }

bool qnEffect2DTask::MakeWorkImage(int32_t width, int32_t height) {
  DropWorkImage();
  // The sign test comes first because the unsigned casts would turn a negative size into a huge
  // one.
  if (width <= 0 || height <= 0 || !ImageSizeAllowed(uint64_t(width), uint64_t(height), 4)) return false;
  work_ = CreateBlankImageHandle(uint32_t(width), uint32_t(height));
  // Success is judged by work(), which also wants an image with pixels behind the handle.
  return work() != nullptr;
}

void qnEffect2DTask::DropWorkImage() {
  qnImageHandle::ReleaseIfSet(work_);
  work_ = nullptr;
}

void qnEffect2DTask::Upload(const qnImageHandle* image, int32_t source_x, int32_t source_y, int32_t width,
                            int32_t height, int32_t dest_x, int32_t dest_y) {
  if (screen_ && image && width > 0 && height > 0)
    screen_->UploadImageToTiles(image, source_x, source_y, width, height, dest_x, dest_y);
}

namespace qn {

PixelRows RowsAt(const qnImage& image, int64_t x, int64_t y) {
  // With 4 bytes per pixel and a stride of 3200, pixel (10, 2) lies 2 x 3200 + 10 x 4 = 6440 bytes
  // in.
  return {image.pixels + uint64_t(y) * image.stride + uint64_t(x) * 4, image.stride};
}

RuleRegion FitRuleRegion(int32_t width, int32_t height, int32_t rule_x, int32_t rule_y, int64_t rule_width,
                         int64_t rule_height) {
  RuleRegion r;
  if (rule_x < 0 || rule_y < 0 || rule_x >= width || rule_y >= height) return r;
  r.x = rule_x;
  r.y = rule_y;
  // A rule image 256 wide at x = 700 of a region 800 wide keeps min(256, 100) = 100 columns.
  r.width = int32_t(std::min<int64_t>(rule_width, int64_t{width} - rule_x));
  r.height = int32_t(std::min<int64_t>(rule_height, int64_t{height} - rule_y));
  return r;
}

}  // namespace qn
