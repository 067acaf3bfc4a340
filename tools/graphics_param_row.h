// A graphics-parameter record as the debug view's table row shows it: 24
// cells in the table's column order. The record comes from script memory, so
// its two texts are read only within their fields, ended or not.
#pragma once

#include <array>
#include <string>

#include "task/scene_debug_messages.h"

namespace qn {

inline constexpr size_t kGraphicsParamColumns = 24;

// The columns' titles (CP932) and widths in pixels.
struct GraphicsParamColumn {
  const char* title;
  int32_t width;
};
extern const GraphicsParamColumn kGraphicsParamColumnList[kGraphicsParamColumns];

// The record's type text: the row's key.
std::string GraphicsParamType(const qnGraphicsParamRecord& record);
std::array<std::string, kGraphicsParamColumns> GraphicsParamCells(const qnGraphicsParamRecord& record);

}  // namespace qn
