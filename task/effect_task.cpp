/*
 * Runs a timed effect from start to final picture, leaving the drawing and the length to the
 * derived class. An accepted setup block allows a start, which fixes the start time and speed;
 * each Animate call then draws by elapsed time until the end time ends the run.
 */
#include "task/effect_task.h"

#include "task/task_numbers.h"

float EffectSpeedFactor(int32_t setting) {
  if (setting == 1) return 1.5f;
  if (setting == 2) return 2.0f;
  return 1.0f;
}

// From 100 to 130 at factor 1.5 gives 45. The unsigned difference also holds when the clock wraps
// between the two times.
uint32_t EffectElapsed(uint32_t now, uint32_t start, float speed_factor) {
  const uint32_t d = now - start;
  const float scaled = static_cast<float>(d) * speed_factor;
  // Through 64 bits: a product beyond 32 bits keeps its low word instead of
  // being an undefined conversion.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
}

qnEffectTask::qnEffectTask(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings)
    : qnTaskBase(frame_rate, id, name), settings_(settings) {}

intptr_t qnEffectTask::HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t p2, intptr_t, intptr_t* out) {
  if (IsSetupMessage(type)) {
    set_up_ = AcceptSetup(type, p2);
    // A run whose block was refused has no work image left to draw into: it
    // ends here, without a final picture.
    if (!set_up_) running_ = false;
    return 0;
  }
  switch (type) {
    case kTaskMsgEffectStart:
      if (set_up_) {
        start_time_ = static_cast<uint32_t>(frame_time());
        running_ = true;
        speed_factor_ = EffectSpeedFactor(settings_ ? settings_->EffectSpeed() : 0);
        OnStart();
      }
      return 0;
    case kTaskMsgEffectStop:
      // Stop draws the final picture even when no run is under way, as long as a block was
      // accepted; finish does so only during a run.
      if (set_up_) {
        DrawFinal();
        running_ = false;
      }
      return 0;
    case kTaskMsgEffectRunning: *out = running_ ? 1 : 0; return 0;
    case kTaskMsgEffectImages: ReplaceImages(p2); return 0;
    case kTaskMsgEffectFinish:
      if (running_) {
        DrawFinal();
        running_ = false;
      }
      return 0;
    default: return 1;
  }
}

int qnEffectTask::Animate(int32_t frame_time) {
  // A task marked for deletion draws nothing more, but its children are still animated.
  if (running_ && !marked_for_deletion()) {
    const uint32_t e = EffectElapsed(static_cast<uint32_t>(frame_time), start_time_, speed_factor_);
    if (e < EndTime()) {
      DrawIntermediate(e);
    } else {
      DrawFinal();
      running_ = false;
    }
  }
  return AnimateChildren(frame_time);
}
