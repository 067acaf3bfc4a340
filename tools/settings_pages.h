// Makes the model of a settings page by its dialog number.
#pragma once

#include <cstdint>
#include <memory>

#include "tools/settings_font_page.h"
#include "tools/settings_page.h"
#include "tools/system_info_rows.h"

struct qnSettingsPageSources {
  qnFontPageModel::FaceLister faces;
  std::vector<qnSystemInfoRow> info_rows;
};

namespace qn {
// Null for a number that is no page of the sheet.
std::unique_ptr<qnSettingsPage> MakeSettingsPage(int32_t id, const qnSettingsPageSources& sources);
// The faces of the Japanese character set on this machine.
std::vector<std::string> InstalledFontFaces(bool proportional_allowed);
}  // namespace qn
