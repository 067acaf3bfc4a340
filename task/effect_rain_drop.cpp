/*
 * Simulates rain streaks as vertex pairs and draws them through a callback plane registered under
 * the task's own id. The setup message sizes the buffers and creates the plane; start shows it and
 * hooks the draw callback, and stop undoes both. Update moves the pairs in place, and Draw
 * projects the same pairs into a byte buffer of screen vertices. Both take their loop bound from
 * ActiveDrops, so a later block with a larger count stays within the buffers.
 */
#include "task/effect_rain_drop.h"

#include <algorithm>
#include <cstring>

#include "core/random.h"
#include "graphics/plane_manager.h"
#include "platform/gfx/d3d_types.h"
#include "task/plane_hooks.h"
#include "task/task_numbers.h"

namespace {

// Without a random generator each call gives 0.5, the middle of every range drawn from it.
float RainRandom01() {
  qnRandom* random = qnRandom::Instance();
  return random ? random->NextFloat() : 0.5f;
}

int RainDrawHook(qnTaskBase* user, int mode) { return static_cast<Task_Eff_RainDrop*>(user)->Draw(mode); }

}  // namespace

Task_Eff_RainDrop::Task_Eff_RainDrop(uint32_t frame_rate, int32_t id, const char* name, qnPlaneManager* planes)
    : qnTaskBase(frame_rate, id, name), planes_(planes) {}

Task_Eff_RainDrop::~Task_Eff_RainDrop() {
  // The hook holds a pointer to this task, so a running task must take it back before it goes.
  if (running_) qn::UnhookPlane(planes_, id(), this);
  if (planes_) planes_->RemovePlane(uint32_t(id()));
}

// With 200 vertices held, a count of 150 gives 100 and a negative count gives 0; before setup the
// result is 0 too.
size_t Task_Eff_RainDrop::ActiveDrops() const {
  return std::min<size_t>(size_t(std::max(block_.drop_count, 0)), drops_.size() / 2);
}

void Task_Eff_RainDrop::Respawn(DropVertex* top, float start) {
  const float x = RainRandom01() * block_.width;
  const float z = RainRandom01() * block_.depth_spread - block_.depth_spread / 2;
  const float length = RainRandom01() * (block_.longest - block_.shortest) + block_.shortest;
  top[0] = {x, start - length, z, 1.0f, block_.color};
  top[1] = {x, start, z, 1.0f, block_.color};
}

bool Task_Eff_RainDrop::SetUp() {
  if (!planes_->AddCallbackPlane(uint32_t(id()))) return false;
  drops_.assign(size_t(block_.capacity) * 2, DropVertex{});
  lines_.assign(size_t(block_.capacity) * 2 * sizeof(qnColorScreenVertex), 0);
  for (size_t i = 0; i < ActiveDrops(); ++i) {
    // Scatters the first lower ends over five heights above the top edge (-3000 to 0 for a height
    // of 600), so the streaks don't all enter at once.
    const float bottom = RainRandom01() * block_.height * -5.0f;
    Respawn(&drops_[i * 2], bottom);
  }
  origin_ = {block_.width / 2, block_.height / 2, float(block_.plane_depth), 1};
  translation_ = {block_.width / 2, block_.height / 2, 0, 1};
  planes_->SetPlaneOrigin(0, uint32_t(id()), origin_.x, origin_.y, origin_.z);
  planes_->SetPlaneTranslation(0, uint32_t(id()), translation_.x, translation_.y, translation_.z);
  return true;
}

intptr_t Task_Eff_RainDrop::HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t p2, intptr_t,
                                          intptr_t* out) {
  if (!planes_) return 1;
  switch (type) {
    case kTaskMsgEffectStart:
      running_ = true;
      last_time_ = uint32_t(frame_time());
      planes_->SetPlaneVisible(uint32_t(id()), 1);
      qn::HookPlane(planes_, id(), nullptr, RainDrawHook, this);
      return 0;
    case kTaskMsgEffectStop:
      running_ = false;
      planes_->SetPlaneVisible(uint32_t(id()), 0);
      qn::UnhookPlane(planes_, id(), this);
      return 0;
    case kTaskMsgEffectRunning: *out = running_ ? 1 : 0; return 0;
    case kTaskMsgRainDropSetup: {
      qnRainBlock block;
      if (!qn::ReadEffectBlock(p2, &block)) return 0;
      // Once the drops exist a block only changes how later updates move
      // them; the drops and their plane stay.
      if (!drops_.empty()) {
        block_ = block;
        return 0;
      }
      if (block.capacity <= 0 || block.capacity > kMaxDrops) return 0;  // refused: nothing set
      block_ = block;
      // Without its plane the task is dead: later messages return 1 and Draw leaves early.
      if (!SetUp()) planes_ = nullptr;
      return 0;
    }
    default: return 1;
  }
}

int Task_Eff_RainDrop::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  if (!running_) return 1;
  const uint32_t now = uint32_t(frame_time);
  // The unsigned difference stays right when the clock wraps. A fall speed of 4 over 3 frames of 2
  // sixtieths moves a streak by 24.
  const float fall = block_.fall_speed * (float(now - last_time_) * float(sixtieths_per_frame()));
  for (size_t i = 0; i < ActiveDrops(); ++i) {
    DropVertex* top = &drops_[i * 2];
    top[0].y += fall;
    top[1].y += fall;
    // Testing the upper end lets the whole streak leave the bottom before it is reused.
    if (top[0].y > block_.height) Respawn(top, -(RainRandom01() * block_.height));
  }
  last_time_ = now;
  return 1;
}

int Task_Eff_RainDrop::Draw(int mode) {
  if (mode == 0 || !planes_) return 1;
  planes_->AddDirtyRect(nullptr);
  const size_t count = ActiveDrops();
  for (size_t i = 0; i < count * 2; ++i) {
    const DropVertex& d = drops_[i];
    pf::Vector4 p{d.x - origin_.x + translation_.x, d.y - origin_.y + translation_.y, d.z + translation_.z,
                  d.w + translation_.w};
    planes_->ProjectPoint(&p, origin_.z);
    planes_->LogicalToBackBuffer(&p);
    const qnColorScreenVertex v{p.x, p.y, p.z, p.w, d.color};
    std::memcpy(lines_.data() + i * sizeof v, &v, sizeof v);
  }
  // The count is in lines, not vertices: 100 drops fill 200 vertices and pass 100.
  if (count > 0) DrawPrimitivesWithPreset(0, lines_.data(), uint32_t(count), kFvfColorScreen, pf::Prim::LineList);
  return 1;
}
