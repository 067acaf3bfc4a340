// Which pages the settings sheet shows: the first page by the first-page
// switch, then the simple or detailed set filtered by the page switches.
#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"

namespace qn {

int32_t FirstSettingsPage(const qnSettings& settings);
// The whole set, the first page included. The "システム情報" first page has
// no type choice, so it always brings the detailed set.
std::vector<int32_t> SettingsPageSet(const qnSettings& settings);

}  // namespace qn
