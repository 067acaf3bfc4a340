// Hooks that effect tasks lay on another task's plane. A plane holds one
// vertex hook and one draw hook with the task they call back; a task that
// goes away or moves on must take its own hooks off, and only its own: the
// plane may have been hooked by another effect since.
#pragma once

#include <cstdint>

#include "graphics/model_base.h"

class qnPlaneManager;
class qnTaskBase;

namespace qn {

// Lays the hooks on the owner's plane; false when it has none.
bool HookPlane(qnPlaneManager* planes, int32_t owner, qnVertexCallback vertex_hook, qnDrawCallback draw_hook,
               qnTaskBase* user);
// Takes the hooks off the owner's plane when they call back `user`.
void UnhookPlane(qnPlaneManager* planes, int32_t owner, const qnTaskBase* user);
// The task the owner's plane calls back, or null.
qnTaskBase* PlaneHookUser(qnPlaneManager* planes, int32_t owner);

// A float truncated toward zero to its low 32 bits as the frame arithmetic
// wants them; values beyond 64 bits and NaN give 0 instead of an undefined
// conversion.
uint32_t TruncateToWord(float value);

}  // namespace qn
