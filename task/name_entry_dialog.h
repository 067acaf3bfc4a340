// Dialog 203, "名前を入力してください": the input task's name entry. One edit
// field (1140) that starts with the script's text, OK and Cancel.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "task/task_host.h"

inline constexpr int32_t kNameEntryDialog = 203;
inline constexpr int32_t kNameEntryEdit = 1140;

namespace qn {

// Shows the dialog modally over `owner` on the calling thread (the input
// task's name-entry thread) and waits for the player: true with the edit's
// text (CP932) on OK, false on Cancel, when the dialog cannot be shown, or
// soon after `cancel` turns true.
bool AskNameEntry(qnWindowHandle owner, const std::string& initial, std::string* text, const std::atomic<bool>* cancel);

}  // namespace qn
