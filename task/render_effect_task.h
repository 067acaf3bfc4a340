// The render post effects: tasks that change how the whole screen is drawn
// instead of drawing planes of their own. Each installs itself as the
// renderer's frame callback and, through the passes of every frame, splits
// the plane list into three depth bands: the lowest drawn to the back buffer
// as usual, the middle one drawn into a texture of the device's render-target
// pool and laid back with the effect, the highest drawn on top as usual.
//
// The pool is shared by every effect (and the screen capture); each task
// counts as one of its users and the pool goes with the last one. The
// renderer holds one callback: a task that goes clears it only while it is
// its own.
#pragma once

#include <cstdint>

#include "graphics/d3d_renderer.h"
#include "graphics/plane_manager.h"
#include "task/task_base.h"

class qnScreen;
class qnTaskFactory;
struct qnTaskCreateArgs;

namespace qn {

// The renderer's full depth range, the bounds every band lies in.
inline constexpr float kRenderDepthEnd = 1000000.0f;

// A quad of pre-transformed textured vertices, drawn as a two-triangle strip
// in the order top-left, top-right, bottom-left, bottom-right.
struct RenderQuad {
  qnTexturedScreenVertex v[4];
};

// The quad over [x0, x1) x [y0, y1) pixels (positions shifted by -0.5, z 0.5,
// rhw 1) with texture coordinates = pixel position / texture size.
RenderQuad MakeRenderQuad(float x0, float y0, float x1, float y1, float texture_width, float texture_height,
                          uint32_t color);

}  // namespace qn

class qnTaskRenderEffect : public qnTaskBase {
 public:
  ~qnTaskRenderEffect() override;

  // 302 (the enabled value); the classes handle their own numbers first.
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;
  // One pass of a frame, as the renderer calls it. Every pass answers 0 and
  // touches nothing while the record's off-screen word is set.
  int32_t FramePass(int pass, qnFramePassInfo* info);

  bool pool_granted() const { return pool_granted_; }
  int32_t enabled() const { return enabled_; }
  // The back-buffer size and the power-of-two texture size of the pool.
  int32_t backbuffer_width() const { return backbuffer_width_; }
  int32_t backbuffer_height() const { return backbuffer_height_; }
  float texture_width() const { return texture_width_; }
  float texture_height() const { return texture_height_; }

 protected:
  // Looks up the renderer and asks for a pool of `pool_textures`.
  qnTaskRenderEffect(const qnTaskCreateArgs& args, int pool_textures);

  // The class's passes (called only when the record is on-screen).
  virtual int32_t Pass(int pass, qnFramePassInfo* info) = 0;

  // Installs the callback; nothing without a granted pool.
  void InstallCallback();
  // Gives the task's use of the pool back early (the wipe, once it holds its
  // own copy of the captured picture).
  void ReleasePool();
  // Forgets the pool altogether (a wipe without a picture to copy).
  void RefusePool();

  qnD3DDevice* device() const { return renderer_ ? renderer_->Device() : nullptr; }
  qnScreen* screen() const { return screen_; }

  // Pass 0 helper: the whole client area is redrawn.
  static void ReportWholeScreenDirty(qnFramePassInfo* info);
  // Whether the renderer found a changed area before pass 0.
  static bool RendererReportsDirty(const qnFramePassInfo& info);
  static void SetRange(qnFramePassInfo* info, float lower, float upper) {
    info->lower = lower;
    info->upper = upper;
  }
  // Pass 2 of an effect on the depth band [from, to): iteration 0 draws the
  // planes in front of it to the screen, 1 the band itself into pool texture
  // `band_target` cleared to `band_clear`, and the last one the planes behind
  // it to the screen over a cleared depth. Answers whether another follows.
  int32_t DrawAroundBand(qnFramePassInfo* info, int band_target, uint32_t band_clear, float from, float to);
  // Binds the texture (by pool code, or the given one), sets the vertex format
  // and the presets, and draws the quad as a strip.
  void DrawQuad(const qn::RenderQuad& quad, int texture_code, uint32_t blend, uint32_t render, int force);
  void DrawQuad(const qn::RenderQuad& quad, pf::Texture8* texture, uint32_t blend, uint32_t render);

  int32_t enabled_ = 0;

 private:
  static int32_t Callback(void* user, int pass, qnFramePassInfo* info);

  qnScreen* screen_ = nullptr;
  qnD3DRenderer* renderer_ = nullptr;
  bool pool_granted_ = false;
  bool holds_pool_ = false;
  int32_t backbuffer_width_ = 0, backbuffer_height_ = 0;
  float texture_width_ = 1.0f, texture_height_ = 1.0f;
};

// Registers types 35 to 39.
void RegisterRenderEffectTypes(qnTaskFactory& factory);
