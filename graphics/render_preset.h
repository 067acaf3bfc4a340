// Blend presets and render presets: the fixed state bundles everything is
// drawn with. The tables are here so tests and tools can read them; the
// device applies them through qnD3DDevice::SetRenderPreset.
#pragma once

#include <cstdint>

// Source and destination blend factors of blend presets 0-5.
struct qnBlendPreset {
  uint32_t src_blend;
  uint32_t dest_blend;
};
inline constexpr int qnBlendPresetCount = 6;
// Row for a preset number; any number above 5 uses row 0.
const qnBlendPreset& qnBlendPresetFor(uint32_t preset);

// One row of the render-preset table: a render state or a stage-0 state and
// its value in each of presets 0-5.
struct qnRenderPresetRow {
  bool stage_state;  // texture-stage state of stage 0, else a render state
  uint32_t state;
  int64_t values[6];
};
// Values with a meaning beyond the number itself.
inline constexpr int64_t qnPresetLeave = -1;      // the preset leaves the state untouched
inline constexpr int64_t qnPresetDepth = -2;      // TRUE when the device's depth buffer is on
inline constexpr int64_t qnPresetMinFilter = -3;  // the device's minification filter
inline constexpr int64_t qnPresetMagFilter = -4;  // the device's magnification filter

inline constexpr int qnRenderPresetCount = 6;
// The rows in the order they are applied.
const qnRenderPresetRow* qnRenderPresetRows(int* count);
