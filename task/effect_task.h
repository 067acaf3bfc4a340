// The protocol shared by the timed image effects (screen transitions): set
// up by a class-specific message carrying a block from the script, then 219
// start, 220 stop, 221 running?, 222 replace the source images and 223
// finish. The elapsed time of a run scales with the player's effect speed,
// chosen when the run starts.
#pragma once

#include <cstdint>

#include "task/task_base.h"
#include "task/task_host.h"

// EFFECT/speed: 1 gives 1.5, 2 gives 2.0, every other value 1.0.
float EffectSpeedFactor(int32_t setting);

// Sixtieths of a second since `start` at frame time `now`, scaled by the
// speed factor: the unsigned difference as a float, times the factor,
// truncated, low 32 bits.
uint32_t EffectElapsed(uint32_t now, uint32_t start, float speed_factor);

// The base of the timed image effects (types 26 to 31). The vertex
// distortions (18 to 20) keep their own running flag and answer 219 to 221 in
// their own way.
class qnEffectTask : public qnTaskBase {
 public:
  // `settings` may be null (speed 1.0).
  qnEffectTask(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings);

  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;
  // Advances a running effect, then the children's second pass.
  int Animate(int32_t frame_time) override;

  bool set_up() const { return set_up_; }
  bool running() const { return running_; }
  uint32_t start_time() const { return start_time_; }
  float speed_factor() const { return speed_factor_; }

 protected:
  // The setup message numbers of the class.
  virtual bool IsSetupMessage(qnTaskMessageType type) const = 0;
  // Copies and checks the block at `block`; false refuses it (the class then
  // drops its work image).
  virtual bool AcceptSetup(qnTaskMessageType type, intptr_t block) = 0;
  // Takes the image words of a block laid out like the setup block (null
  // when the sender passed none); nothing is recomputed.
  virtual void ReplaceImages(intptr_t block) = 0;
  // A run starts (message 219 on a set-up effect).
  virtual void OnStart() {}
  // End of the effect in scaled sixtieths.
  virtual uint32_t EndTime() const = 0;
  virtual void DrawIntermediate(uint32_t elapsed) = 0;
  virtual void DrawFinal() = 0;

 private:
  qnTaskSettings* settings_;
  bool set_up_ = false;
  bool running_ = false;
  uint32_t start_time_ = 0;
  float speed_factor_ = 1.0f;
};
