// Task_Eff_GlassBreak: another task's plane breaks into its triangles, which
// fly apart spinning about their own centres until the run ends and the
// plane shows whole again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/d3dx_math.h"
#include "task/effect_blocks.h"
#include "task/task_base.h"

class qnPlaneManager;

class Task_Eff_GlassBreak : public qnTaskBase {
 public:
  struct Fragment {
    pf::Vector4 velocity;  // logical pixels per sixtieth
    float spin[3];         // radians per sixtieth about x, y and z
    pf::Vector4 centroid;  // the triangle's centre relative to the plane's origin
    pf::Vector4 position;  // where the centre is now
    pf::Matrix rotation;   // accumulated
  };

  // `planes` null makes a task that leaves every message to the base.
  Task_Eff_GlassBreak(uint32_t frame_rate, int32_t id, const char* name, qnPlaneManager* planes);
  ~Task_Eff_GlassBreak() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  // Answers 1 for every message, also those it acts on, so the base sees
  // them all.
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // Moves one vertex of the triangle with that index; vertices of triangles
  // the break did not see (the plane was made again with more) stay put.
  void Displace(pf::Vector4* vertex, int triangle) const;

  bool running() const { return running_; }
  bool dead() const { return planes_ == nullptr; }
  const std::vector<Fragment>& fragments() const { return fragments_; }

 private:
  bool BuildFragments();

  qnPlaneManager* planes_;
  qnGlassBreakBlock block_{};
  bool running_ = false;
  uint32_t start_time_ = 0;
  uint32_t last_time_ = 0;
  std::vector<Fragment> fragments_;
};
