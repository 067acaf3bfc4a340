// The settings pages' tooltips: a control's tip is the string-table text
// its page's template names for it, which is the text numbered by its id
// unless the template names another (pages give one id to controls of
// different meaning).
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kTooltipMaxWidth = 300;

namespace qn {
// The tip of control `control_id` on the page made from template
// `page_template`. False when the table has no text for it: that control
// gets no tip.
bool FindControlTooltip(int32_t page_template, int32_t control_id, std::string& utf8);
}  // namespace qn
