/*
 * Cuts a plane into one fragment per triangle and moves the fragments through a hook on the
 * plane's vertices. A setup message stores target, speed and duration; a start message builds the
 * fragments and only then hooks the plane, because the hook reads them. Update advances the
 * fragments each frame, and Displace applies their current state to a vertex. The end of the
 * duration, a stop or a new target takes the hook off.
 */
#include "task/effect_glass_break.h"

#include <cmath>

#include "core/random.h"
#include "graphics/geometry_vector.h"
#include "graphics/matrix_ops.h"
#include "graphics/plane_manager.h"
#include "task/plane_hooks.h"
#include "task/task_numbers.h"

namespace {

constexpr float kQuarterPi = 0.78539819f;
constexpr float kFiveDegrees = 0.0872665f, kTenDegrees = 0.1745329f;

float GlassRandom01() {
  qnRandom* random = qnRandom::Instance();
  return random ? random->NextFloat() : 0.5f;
}

int GlassVertexHook(qnTaskBase* user, int, pf::Vector4* vertex, int index) {
  static_cast<const Task_Eff_GlassBreak*>(user)->Displace(vertex, index);
  return 1;  // the plane's own matrix still applies
}

}  // namespace

Task_Eff_GlassBreak::Task_Eff_GlassBreak(uint32_t frame_rate, int32_t id, const char* name, qnPlaneManager* planes)
    : qnTaskBase(frame_rate, id, name), planes_(planes) {}

Task_Eff_GlassBreak::~Task_Eff_GlassBreak() {
  // The hook holds a pointer to this task, so it must not outlive it.
  if (running_) qn::UnhookPlane(planes_, block_.target, this);
}

bool Task_Eff_GlassBreak::BuildFragments() {
  fragments_.clear();
  const uint32_t target = uint32_t(block_.target);
  pf::Vector4 larger{}, smaller{};
  if (!planes_ || !planes_->GetPlaneBounds(&larger, &smaller, target)) return false;
  const pf::Vector4 half{(larger.x - smaller.x) / 2, (larger.y - smaller.y) / 2, 0, 1};
  // Scales the tilt below by distance from the middle: a plane of 800 x 600 has half (400, 300)
  // and reach 500, so a centre at (400, 300) gets no tilt and one at (0, 0) gets 45 degrees.
  const float reach = std::sqrt(half.x * half.x + half.y * half.y);
  const uint32_t count = planes_->GetPlaneTriangleCount(target);
  if (count == 0) return false;
  pf::Vector4 origin{};
  planes_->GetPlaneOrigin(0, target, &origin);
  origin.z = 0;
  fragments_.reserve(count);
  qn2DVertex triangle[3];
  for (uint32_t k = 0; k < count && planes_->GetPlaneTriangle(target, int32_t(k), triangle); ++k) {
    pf::Vector4 corner[3];
    for (int i = 0; i < 3; ++i) corner[i] = {triangle[i].x, triangle[i].y, triangle[i].z, 1};
    Fragment f{};
    pf::Vector4 c{0, 0, 0, 1};
    qn::Vec3Centroid(&c, &corner[0], &corner[1], &corner[2]);
    // A plane without extent tilts nothing (instead of by no number).
    const float tilt = reach > 0 ? qn::Vec3Distance(&half, &c) / reach * kQuarterPi : 0.0f;
    // Made relative to the origin only now: the tilt needed the plane's own coordinates, while the
    // direction below and Displace need the relative ones.
    qn::Vec4Subtract(&c, &origin);
    const float r = GlassRandom01();
    f.velocity = {0, 0, r * block_.speed, 0};
    pf::Matrix turn;
    qn::MatrixIdentity(&turn);
    qn::MatrixRotateX(&turn, tilt);
    // A centre at (100, 0) from the origin turns the flight by atan2(100, 0) = 90 degrees, one at
    // (0, -100) by 0.
    qn::MatrixRotateZ(&turn, std::atan2(c.x, -c.y));
    qn::Vec4Transform(&turn, &f.velocity);
    // Draws of 0, 0.5 and 1 give 5, 0 and -5 degrees per sixtieth.
    for (float& spin : f.spin) spin = kFiveDegrees - kTenDegrees * GlassRandom01();
    f.centroid = c;
    f.position = c;
    qn::MatrixIdentity(&f.rotation);
    fragments_.push_back(f);
  }
  return true;
}

intptr_t Task_Eff_GlassBreak::HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t p2, intptr_t,
                                            intptr_t* out) {
  if (!planes_) return 1;
  switch (type) {
    case kTaskMsgEffectStart:
      if (!BuildFragments()) {
        planes_ = nullptr;  // nothing to break: the task is done for
        running_ = false;
        return 1;
      }
      running_ = true;
      start_time_ = last_time_ = uint32_t(frame_time());
      qn::HookPlane(planes_, block_.target, GlassVertexHook, nullptr, this);
      return 1;
    case kTaskMsgEffectStop:
      running_ = false;
      qn::UnhookPlane(planes_, block_.target, this);
      return 1;
    case kTaskMsgEffectRunning: *out = running_ ? 1 : 0; return 1;
    case kTaskMsgGlassBreakSetup: {
      qnGlassBreakBlock block;
      if (!qn::ReadEffectBlock(p2, &block)) return 1;
      // The fragments belong to the plane they were cut from: a new target
      // ends a run and leaves the old plane whole.
      if (running_ && block.target != block_.target) {
        qn::UnhookPlane(planes_, block_.target, this);
        running_ = false;
      }
      // During a run a new duration counts at once, but a new speed only from the next start,
      // since the velocities are already built.
      block_ = block;
      return 1;
    }
    default: return 1;
  }
}

int Task_Eff_GlassBreak::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  if (!running_) return 1;
  const uint32_t now = uint32_t(frame_time);
  const float t = float(now - last_time_) * float(sixtieths_per_frame());
  for (Fragment& f : fragments_) {
    qn::MatrixRotateX(&f.rotation, t * f.spin[0]);
    qn::MatrixRotateY(&f.rotation, t * f.spin[1]);
    qn::MatrixRotateZ(&f.rotation, t * f.spin[2]);
    f.position.x += t * f.velocity.x;
    f.position.y += t * f.velocity.y;
    f.position.z += t * f.velocity.z;
  }
  last_time_ = now;
  if (now - start_time_ >= uint32_t(block_.duration)) {
    running_ = false;
    qn::UnhookPlane(planes_, block_.target, this);
  }
  return 1;
}

// Turns the vertex about its fragment's centre, then sets it down where the centre is now: without
// rotation, a vertex at (110, 50) with centroid (100, 50) and position (130, 50) goes to (140,
// 50).
void Task_Eff_GlassBreak::Displace(pf::Vector4* v, int triangle) const {
  if (triangle < 0 || size_t(triangle) >= fragments_.size()) return;
  const Fragment& f = fragments_[size_t(triangle)];
  qn::Vec4Subtract(v, &f.centroid);
  qn::Vec4Transform(&f.rotation, v);
  qn::Vec4Add(v, &f.position);
  v->w = 1.0f;
}
