// The settings pages' tooltips: a control's tip is the string-table text
// numbered by its id, so one table serves every page.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kTooltipMaxWidth = 300;

namespace qn {
// False when the table has no text for the id: that control gets no tip.
bool FindControlTooltip(int32_t control_id, std::string& utf8);
}  // namespace qn
