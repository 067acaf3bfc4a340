// Icons among the built-in resources (resources/icons.txt): a picture as
// rows of colour letters, read into the pixels the window server shows.
#pragma once

#include <string>

#include "platform/ui/icon.h"
#include "platform/ui/resource_text.h"

namespace pf::ui_detail {

// Icons are never larger than this on a side.
inline constexpr int kMaxResourceIconSide = 256;

// Reads one "icon <id> <width> <height>" block; false (and a message naming
// the line) for a size out of range, a colour that is not one letter and
// eight hex digits, a row of another width, an unknown letter or a count of
// rows other than the height.
bool ReadIconBlock(const ResourceStatement& block, int32_t& id, IconImage& out, std::string& error);

}  // namespace pf::ui_detail
