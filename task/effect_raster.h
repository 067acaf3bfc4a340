// Task_Eff_Raster: bends another task's plane with a sine wave by moving
// every vertex of its mesh as the plane manager transforms it. In normal mode
// the wave travels one pixel per sixtieth (times the effect speed); in time
// mode it runs through a whole wave per period.
#pragma once

#include <cstdint>

#include "platform/gfx/d3dx_math.h"
#include "task/effect_blocks.h"
#include "task/task_base.h"
#include "task/task_factory.h"

class qnPlaneManager;

class Task_Eff_Raster : public qnTaskBase {
 public:
  // `planes` null makes a task that leaves every message to the base.
  Task_Eff_Raster(uint32_t frame_rate, int32_t id, const char* name, qnTaskSettings* settings, qnPlaneManager* planes);
  ~Task_Eff_Raster() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // Moves one vertex (relative to the plane's origin) by the wave.
  void Displace(pf::Vector4* vertex) const;

  bool running() const { return running_; }
  int32_t target() const { return target_; }
  uint32_t phase() const { return phase_; }
  float amplitude() const { return amplitude_; }

 private:
  // Amplitude, wave and period from a block in the stored mode; false (and
  // nothing changed) for a wave or period that would give no number.
  bool TakeWave(const qnRasterBlock& block);
  void Retarget(int32_t target);

  qnTaskSettings* settings_;
  qnPlaneManager* planes_;
  int32_t target_ = 0;
  bool running_ = false;
  uint32_t direction_ = 0;
  bool time_mode_ = false;
  float amplitude_ = 0;
  float wave_ = 1;    // the wavelength, or its inverse in time mode
  float period_ = 1;  // the period, in frames in time mode
  uint32_t last_time_ = 0;
  uint32_t phase_ = 0;
};

// Registers the vertex-grid distortions (types 18, 19 and 20).
void RegisterDistortionEffectTypes(qnTaskFactory& factory);
