// What the six screen transitions share beyond the effect protocol: the
// screen whose texture tiles they draw into, and the work image in which each
// computes its pictures. The work image belongs to the task: a setup makes a
// fresh one, a refused setup and destruction let it go.
#pragma once

#include <cstdint>

#include "task/effect2d_kernels.h"
#include "task/effect_task.h"
#include "task/task_factory.h"

class qnScreen;
class qnImage;
struct qnImageHandle;

class qnEffect2DTask : public qnEffectTask {
 public:
  // `screen` may be null (nothing is uploaded then).
  qnEffect2DTask(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings, qnScreen* screen);
  ~qnEffect2DTask() override;

  // The picture of the last frame; null while not set up.
  const qnImage* work_image() const;

 protected:
  // A zero-filled 32-bit work image of that size; false (and none) when the
  // size is empty or too large.
  bool MakeWorkImage(int32_t width, int32_t height);
  void DropWorkImage();
  qnImage* work() const;
  qnImageHandle* work_handle() const { return work_; }
  // Copies the rectangle of the picture into the texture tiles at (x, y).
  void Upload(const qnImageHandle* image, int32_t source_x, int32_t source_y, int32_t width, int32_t height,
              int32_t dest_x, int32_t dest_y);

 private:
  qnScreen* screen_;
  qnImageHandle* work_ = nullptr;
};

namespace qn {

// The rows of a 32-bit picture from pixel (x, y) on; the caller has checked
// that the area it walks lies inside the picture.
PixelRows RowsAt(const qnImage& image, int64_t x, int64_t y);

// A region of `width` x `height` with the rule image's top-left at (x, y)
// inside it: the rule region is the part of the rule image (rule_width x
// rule_height) that lies inside the region. A position outside the region
// leaves it empty, so that only the final picture shows.
struct RuleRegion {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
RuleRegion FitRuleRegion(int32_t width, int32_t height, int32_t rule_x, int32_t rule_y, int64_t rule_width,
                         int64_t rule_height);

}  // namespace qn

// Registers the six screen transitions (types 26 to 31).
void RegisterImageEffectTypes(qnTaskFactory& factory);
