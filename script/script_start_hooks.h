// The start-up stages' way to the script tasks: entries over the engine's
// task manager, registered with the core at start-up.
#pragma once

namespace qn {
void RegisterStartScriptHooks();
}  // namespace qn
