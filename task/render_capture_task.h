// The two render post effects that show a picture captured earlier into the
// render-target pool, in front of the planes below a depth split and behind
// the others, and take it away over a duration: qnTaskRenderDraw (type 38)
// fades it out, qnTaskRenderWipe (type 39) wipes it away through a rule
// picture, high rule levels first. Both are active in every frame they live.
#pragma once

#include <cstdint>

#include "task/render_effect_task.h"
#include "task/render_messages.h"

struct qnImageHandle;

namespace qn {

// The alpha of a pixel of rule level k at wipe step n (0 ... 512): 255 up to
// the step where the level starts to go, 0 from where it is gone.
uint8_t WipeAlpha(uint32_t n, uint32_t k);
// The wipe step for elapsed time e of a duration (0 or less counts as 1).
uint32_t WipeStep(uint32_t elapsed, int32_t duration);
// Sets the alpha of every pixel of a locked 32-bit (A8R8G8B8, X8R8G8B8) or
// A4R4G4B4 picture, w x h pixels, from the blue byte of the 32-bit rule
// picture's pixel at the same place (which covers at least w x h).
void ApplyWipeAlphas(uint8_t* pixels, int32_t pitch, uint32_t format, uint32_t w, uint32_t h, const uint8_t* rule,
                     uint32_t rule_stride, uint32_t step);
// The format the wipe keeps its copy of the captured picture in: A4R4G4B4 for
// a 16-bit capture, A8R8G8B8 otherwise.
uint32_t WipePictureFormat(uint32_t captured_format);

}  // namespace qn

class qnTaskRenderCapture : public qnTaskRenderEffect {
 public:
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  float depth_split() const { return split_; }
  int32_t duration() const { return duration_; }
  uint32_t start_time() const { return start_; }
  uint32_t end_time() const { return end_; }
  const qn::RenderQuad& quad() const { return quad_; }

 protected:
  explicit qnTaskRenderCapture(const qnTaskCreateArgs& args);
  int32_t Pass(int pass, qnFramePassInfo* info) override;

  // Stores the common words of a block; restarts when enabled.
  void TakeBlock(float split, int32_t duration);
  void SetEnabled(int32_t value);
  // The picture for elapsed time e, and its draw.
  virtual void UpdatePicture(uint32_t elapsed) = 0;
  virtual void DrawPicture() = 0;
  int32_t EffectiveDuration() const { return duration_ > 0 ? duration_ : 1; }

  qn::RenderQuad quad_{};

 private:
  float split_ = qn::kRenderDepthEnd;
  int32_t duration_ = 0;
  uint32_t start_ = 0, end_ = 0;
};

class qnTaskRenderDraw : public qnTaskRenderCapture {
 public:
  explicit qnTaskRenderDraw(const qnTaskCreateArgs& args);
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

 protected:
  void UpdatePicture(uint32_t elapsed) override;
  void DrawPicture() override;
};

class qnTaskRenderWipe : public qnTaskRenderCapture {
 public:
  explicit qnTaskRenderWipe(const qnTaskCreateArgs& args);
  ~qnTaskRenderWipe() override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  pf::Texture8* picture() const { return picture_; }
  const qnImageHandle* scaled_rule() const { return rule_; }

 protected:
  void UpdatePicture(uint32_t elapsed) override;
  void DrawPicture() override;

 private:
  void PrepareRule(uint32_t rule_image_id);

  pf::Texture8* picture_ = nullptr;  // the task's own copy of the capture, with alpha
  qnImageHandle* rule_ = nullptr;    // the rule scaled to the back buffer
};
