// Dialog 208 "変数の設定": one game variable's value, typed in decimal or in
// hexadecimal, each field following the other as it changes.
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"

namespace qn {

inline constexpr int32_t kVariableEditorDialogId = 208;
inline constexpr int32_t kVariableEditorDecimal = 1154;
inline constexpr int32_t kVariableEditorHex = 1155;

// Runs the editor modally over `owner` with the value; true and the value
// read from the decimal field on OK, false on Cancel.
bool EditVariableValue(pf::HWND owner, int32_t* value);

}  // namespace qn
