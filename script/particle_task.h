// qnTaskParticle (type 16): up to N textured quads, the particles, moved by a
// compiled particle script rather than by the engine. Every frame the script
// runs once for every particle, from its start with an empty stack but with
// its globals kept, and acts on that particle through the particle natives
// (script/particle_natives.h). The task owns one callback plane and draws all
// particles from it, back to front, with the plane perspective.
//
// The accessors below are what the natives (and later the script task's
// particle natives) work with; they act on the current particle, the one
// whose run is in progress.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/plane_manager.h"
#include "graphics/texture.h"
#include "platform/gfx/d3dx_math.h"
#include "script/particle_messages.h"
#include "task/task_base.h"

class qnScreen;
class qnScriptHolder;
class qnScriptVm;
class qnTaskFactory;

class qnTaskParticle : public qnTaskBase {
 public:
  // The most particles one task holds: the block's count sizes every array,
  // so a larger one is refused before anything is allocated.
  static constexpr uint32_t kMaxParticles = 65536;
  // Instructions one particle's run may take before it is cut short: a script
  // that never yields must not hold the frame.
  static constexpr uint64_t kRunInstructionBudget = 1u << 20;
  static constexpr float kDepthRange = 65000.0f;
  static constexpr float kPerspectiveDistance = 1000.0f;

  struct Quad {
    qnTexturedScreenVertex v[4];
  };
  static_assert(sizeof(Quad) == 112);

  // `screen` null (or one without planes) makes a task that leaves every
  // message to the base.
  qnTaskParticle(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen);
  ~qnTaskParticle() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;
  // The plane's draw callback: mode 0 is the dirty query (1: redraw all
  // while hooked), otherwise the particles are drawn; 0 when the alpha is 0.
  int Draw(int mode);

  // ---- state the natives read and change
  qnScreen* screen() const { return screen_; }
  qnScriptVm* machine() const;
  uint32_t count() const { return count_; }
  uint32_t current_index() const { return current_; }
  // Whether the current index names a particle (always so during a run).
  bool HasCurrent() const { return current_ < count_; }
  Quad& quad(uint32_t i) { return quads_[i]; }
  std::vector<Quad>& quads() { return quads_; }
  std::vector<Quad>& saved_quads() { return saved_quads_; }
  pf::Vector4& position(uint32_t i) { return positions_[i]; }
  // 0 hides a particle; ignored for an index at or beyond the count.
  void SetFlag(uint32_t index, uint32_t flag);
  uint32_t flag(uint32_t i) const { return flags_[i]; }
  int32_t elapsed() const { return elapsed_; }
  int32_t previous_elapsed() const { return previous_elapsed_; }
  float picture_width() const { return picture_width_; }
  float picture_height() const { return picture_height_; }
  float draw_depth() const { return draw_depth_; }
  float near_depth() const { return near_depth_; }
  const qnParticleBlock& block() const { return block_; }
  int32_t target_plane() const { return target_; }
  uint32_t script_version() const { return version_; }
  uint32_t blend_preset() const { return blend_; }
  // 1 to 5 choose that blend preset, anything else preset 0.
  void SetBlendPreset(uint32_t preset) { blend_ = preset >= 1 && preset <= 5 ? preset : 0; }
  int32_t alpha() const { return alpha_; }
  bool running() const { return running_; }
  // Native 32: the effect stops where it stands.
  void StopRunning() { running_ = false; }
  bool has_texture() const { return texture_.GetTexture() != nullptr; }
  // The particle indices in drawing order after the last update.
  std::vector<uint32_t> DrawOrder() const;

 private:
  struct SortKey {
    float z;
    uint32_t index;
  };
  void Load();
  void LoadPicture();
  void Release();
  void RunScripts();
  void SortByDepth();

  qnScreen* screen_;
  qnPlaneManager* planes_ = nullptr;
  std::unique_ptr<qnScriptHolder> holder_;
  qnTexture texture_;
  qnParticleBlock block_{};
  uint32_t count_ = 0;
  std::vector<Quad> quads_, saved_quads_;
  std::vector<pf::Vector4> positions_;
  std::vector<uint32_t> flags_;
  std::vector<SortKey> keys_;
  bool has_plane_ = false;
  int32_t target_ = -1;
  float picture_width_ = 256.0f, picture_height_ = 256.0f;
  float draw_depth_ = 0.0f, near_depth_ = 0.0f;
  bool running_ = false;
  int32_t elapsed_ = 0, previous_elapsed_ = 0;
  uint32_t first_time_ = 0, last_time_ = 0;
  uint32_t current_ = 0;
  int32_t alpha_ = 256;
  uint32_t version_ = 0;
  uint32_t blend_ = 0;
};

namespace qn {

// Registers type 16.
void RegisterParticleTaskType(qnTaskFactory& factory);

}  // namespace qn
