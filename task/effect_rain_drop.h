// Task_Eff_RainDrop: falling streaks of rain on a plane of the task's own,
// simulated every frame and drawn as one line list.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/d3dx_math.h"
#include "task/effect_blocks.h"
#include "task/task_base.h"

class qnPlaneManager;

class Task_Eff_RainDrop : public qnTaskBase {
 public:
  // The most drops one task holds: the script's capacity sizes the buffers,
  // so it is bounded before anything is allocated.
  static constexpr int32_t kMaxDrops = 65536;

  // One end of a streak: position and colour.
  struct DropVertex {
    float x, y, z, w;
    uint32_t color;
  };
  static_assert(sizeof(DropVertex) == 20);

  // `planes` null makes a task that leaves every message to the base.
  Task_Eff_RainDrop(uint32_t frame_rate, int32_t id, const char* name, qnPlaneManager* planes);
  ~Task_Eff_RainDrop() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;
  // Mode 0 answers the plane manager's dirty query (1: redraw everything);
  // otherwise projects the streaks and draws them.
  int Draw(int mode);

  bool running() const { return running_; }
  bool dead() const { return planes_ == nullptr; }
  // The drops the buffers hold (two vertices each: top, then bottom).
  const std::vector<DropVertex>& drops() const { return drops_; }
  // How many drops are simulated and drawn: the block's count, at most what
  // the buffers hold.
  size_t ActiveDrops() const;
  // The line vertices of the last draw, in back-buffer pixels.
  const std::vector<uint8_t>& drawn_lines() const { return lines_; }

 private:
  bool SetUp();
  // A fresh streak at top y = start - length, bottom y = start.
  void Respawn(DropVertex* top, float start);

  qnPlaneManager* planes_;
  qnRainBlock block_{};
  bool running_ = false;
  uint32_t last_time_ = 0;
  std::vector<DropVertex> drops_;
  std::vector<uint8_t> lines_;  // transformed vertices (XYZRHW | DIFFUSE) for drawing
  pf::Vector4 origin_{}, translation_{};
};
