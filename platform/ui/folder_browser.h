// The folder browser: a modal dialog in which the player picks a folder,
// starting from a given one, going into a folder by a double click and up
// with a button. Only folders are offered.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/ui_types.h"

namespace pf {

// The template of the browser among the built-in dialogs.
inline constexpr int32_t kFolderBrowserDialog = 30001;

// `folder` is a UTF-8 Linux path: the start on entry, the choice on OK.
// True on OK; on Cancel `folder` is unchanged.
bool BrowseForFolder(HWND owner, std::string_view title_utf8, std::string& folder);

}  // namespace pf
