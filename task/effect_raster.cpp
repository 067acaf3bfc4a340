/*
 * Bends a target plane by shifting each vertex the plane manager passes to a hook. Setup stores
 * the wave and the target, start hooks that plane and resets the phase, and Update advances the
 * phase that Displace reads for every vertex. The hook is tied to the target's id, so it has to be
 * moved when the target changes during a run and removed on stop or destruction.
 */
#include "task/effect_raster.h"

#include <cmath>

#include "task/effect_task.h"
#include "task/plane_hooks.h"
#include "task/task_host.h"
#include "task/task_numbers.h"

namespace {

constexpr float kTwoPi = 2.0f * 3.1415927f;

// The fraction with the sign of its argument.
float Fraction(float v) { return v - std::trunc(v); }

int RasterVertexHook(qnTaskBase* user, int, pf::Vector4* vertex, int) {
  static_cast<const Task_Eff_Raster*>(user)->Displace(vertex);
  return 1;  // the plane's own matrix still applies
}

}  // namespace

Task_Eff_Raster::Task_Eff_Raster(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings,
                                 qnPlaneManager* planes)
    : qnTaskBase(frame_rate, id, name), settings_(settings), planes_(planes) {}

Task_Eff_Raster::~Task_Eff_Raster() {
  if (running_) qn::UnhookPlane(planes_, target_, this);
}

// Reads time_mode_, so the caller sets the mode first. In time mode a wavelength of 50 is stored
// as 0.02, and a period of 120 at a frame rate of 30 becomes 60 frames. All checks come before the
// first store, so a refused block leaves the running wave as it was.
bool Task_Eff_Raster::TakeWave(const qnRasterBlock& block) {
  float wave = block.wavelength, period = block.period;
  if (time_mode_) {
    wave = 1.0f / block.wavelength;
    period = block.period / 60.0f * float(frame_rate());
  }
  // A wavelength or period of 0 (or one that is no number) would move every
  // vertex to no number at all.
  if (!std::isfinite(wave) || wave == 0 || !std::isfinite(block.amplitude)) return false;
  if (time_mode_ && (!std::isfinite(period) || period == 0)) return false;
  amplitude_ = block.amplitude;
  wave_ = wave;
  period_ = period;
  return true;
}

// A running wave moves with its target: the old plane is left unbent, so no
// plane keeps calling a task that has moved on or gone.
void Task_Eff_Raster::Retarget(int32_t target) {
  if (running_ && target != target_) {
    qn::UnhookPlane(planes_, target_, this);
    qn::HookPlane(planes_, target, RasterVertexHook, nullptr, this);
  }
  target_ = target;
}

intptr_t Task_Eff_Raster::HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t p2, intptr_t,
                                        intptr_t* out) {
  if (!planes_) return 1;
  switch (type) {
    case kTaskMsgEffectStart:
      running_ = true;
      qn::HookPlane(planes_, target_, RasterVertexHook, nullptr, this);
      phase_ = 0;
      last_time_ = uint32_t(frame_time());
      return 0;
    case kTaskMsgEffectStop:
      running_ = false;
      qn::UnhookPlane(planes_, target_, this);
      return 0;
    case kTaskMsgEffectRunning: *out = running_ ? 1 : 0; return 0;
    case kTaskMsgRasterSetup: {
      qnRasterBlock block;
      if (!qn::ReadEffectBlock(p2, &block)) return 0;
      const bool was_time_mode = time_mode_;
      time_mode_ = (block.direction & kRasterTimeMode) != 0;
      if (!TakeWave(block)) {
        // The mode was switched only for the check; the old wave_ would be misread under the new
        // mode, so the old mode returns with it.
        time_mode_ = was_time_mode;
        return 0;
      }
      direction_ = block.direction & ~kRasterTimeMode;
      Retarget(block.target);
      return 0;
    }
    case kTaskMsgRasterAdjust: {
      qnRasterBlock block;
      // An adjustment keeps the mode, direction and target of the last setup and replaces only the
      // wave's numbers.
      if (qn::ReadEffectBlock(p2, &block)) TakeWave(block);
      return 0;
    }
    default: return 1;
  }
}

int Task_Eff_Raster::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  if (!running_) return 1;
  const float speed = EffectSpeedFactor(settings_ ? settings_->EffectSpeed() : 0);
  const uint32_t now = uint32_t(frame_time);
  phase_ += qn::TruncateToWord(speed * float(now - last_time_));
  const uint32_t wrap = qn::TruncateToWord(wave_);
  // With a wavelength of 50, a phase of 49 advanced by 3 becomes 52 and wraps to 2. An inverse
  // such as 0.02 truncates to 0, so nothing is subtracted then; Displace takes the fraction
  // itself.
  if (phase_ >= wrap) phase_ -= wrap;
  last_time_ = now;
  return 1;
}

// Direction 1 reads y and moves x; any other value reads x and moves y. In normal mode with
// wavelength 40 and phase 0, a vertex at 10 is a quarter wave in and shifts by the full amplitude.
void Task_Eff_Raster::Displace(pf::Vector4* v) const {
  const bool along_x = direction_ == 1;
  const float across = along_x ? v->y : v->x;
  float shift;
  if (time_mode_) {
    const float q = kTwoPi * Fraction(float(phase_) * float(sixtieths_per_frame()) / period_);
    shift = amplitude_ * std::sin(kTwoPi * Fraction(across * wave_) + q);
  } else {
    shift = amplitude_ * std::sin(kTwoPi * std::fmod(across + float(phase_), wave_) / wave_);
  }
  (along_x ? v->x : v->y) += shift;
}
