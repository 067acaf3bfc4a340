// Helpers shared by the natives that drive scene tasks (image planes, text
// planes, buttons, the message window and the wallpaper task), and the
// registration of those families.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/handle_table.h"
#include "script/natives_common.h"

struct qnImageHandle;

namespace qn {

void RegisterTextPlaneNatives(qnScriptNative* table);
void RegisterMessageWindowNatives(qnScriptNative* table);
void RegisterPlaneNatives(qnScriptNative* table);
void RegisterButtonNatives(qnScriptNative* table);

// The picture a script's image handle names (kImage ids hold a
// qnImageHandle); null for 0 and for stale or foreign ids.
inline qnImageHandle* ScriptImageHandle(uint32_t id) {
  return id ? HandleTable::Global().Get<qnImageHandle>(id, HandleType::kImage) : nullptr;
}

// The IEEE single bits of a float, as scripts pass floats.
inline uint32_t FloatBits(float f) {
  uint32_t word;
  std::memcpy(&word, &f, 4);
  return word;
}

}  // namespace qn
