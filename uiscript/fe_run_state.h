// The state of a UI script's runs: where the main run stands and what it
// waits for, the call stack, the skip rules, and the limits that keep a
// runaway script from holding the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "uiscript/fe_fixed_text.h"

namespace qn {

// Line results beside 0 (go on) and n > 0 (wait n frames).
inline constexpr int32_t kFEWaitMotions = -1;
inline constexpr int32_t kFEWaitFrameCount = -2;
inline constexpr int32_t kFEYield = -3;
inline constexpr int32_t kFEWaitObject = -4;

// The main run's block is held in a buffer of this size, so a block name
// the run moves to fits 31 bytes.
inline constexpr size_t kFEBlockNameSize = 32;
// Event blocks are named "object.EVENT", which may be longer.
inline constexpr size_t kFEEventBlockSize = 64;
// How deep "call" may nest: a block that calls itself ends there.
inline constexpr size_t kFEMaxCallDepth = 256;
// The lines one frame's main run, or one event run, may execute: a block
// that jumps to itself forever is stopped there and the frame goes on.
inline constexpr int64_t kFEMaxLinesPerRun = 200000;

}  // namespace qn

struct qnFECallFrame {
  qnFEFixedText<qn::kFEEventBlockSize> block;
  int32_t line;
};

struct qnFERunState {
  char block[qn::kFEBlockNameSize] = "START";
  int32_t line = 1;
  // 0 run; n > 0 the frame time to resume at; or a wait result above.
  int32_t wait_state = 0;
  int32_t frame_now = 0;
  int32_t reference_frame = 0;  // 0: set by the next frame
  int32_t wait_frame_count = 0;
  std::vector<qnFECallFrame> call_stack;
  // The object whose event runs: "@" as word 0 names it, and its element
  // index is what "@" stands for inside expressions.
  qnFEFixedText<32> current_name;
  int32_t current_element = 0;
  bool click_pending = false;
  bool keyskip_on = true;
  bool keyskip_ctrl = false;
  bool held = false;
  bool keyskip_cont = false;
  bool event_variables_changed = false;
  bool yield = false;
  int32_t break_value = 0;
  qnFEFixedText<32> wait_object;
  int32_t wait_element = -1;  // -1: every element
  // Lines run so far in the run being counted, and whether its end was told.
  int64_t lines_run = 0;
  bool budget_reported = false;
};
