// Fills a list view with the system-information rows ("項目" and "内容").
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/ui_types.h"
#include "tools/system_info_rows.h"

namespace qn {
void FillInfoList(pf::HWND dialog, int32_t list_id, int32_t value_width, const std::vector<qnSystemInfoRow>& rows);
}  // namespace qn
