// Helpers shared by the natives of the script task's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/ui_types.h"
#include "script/script_native.h"
#include "script/script_task.h"
#include "script/script_vm.h"

namespace qn {

inline qnTaskScript* ScriptHost(void* host) { return static_cast<qnTaskScript*>(host); }
// The engine's main window that the script task keeps; 0 for a task made
// without one (a tree outside the engine).
inline pf::HWND ScriptMainWindow(void* host) {
  return static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(ScriptHost(host)->window()));
}
inline int32_t Signed(uint32_t word) { return static_cast<int32_t>(word); }

// Expands the script text at `address` into buffer (capacity bytes, cut to
// fit); an address that resolves to nothing expands to the empty text.
// Returns buffer.
char* ExpandScriptText(const qnScriptVm* vm, uint32_t address, char* buffer, size_t capacity);

// Writes text and one NUL at the address, as a C string copy does, cut on a
// character boundary to the space the address lies in (so nothing past that
// space, and no byte past the NUL, is touched). False when cut or when the
// address resolves to nothing.
bool WriteScriptCString(qnScriptVm* vm, uint32_t address, std::string_view text);

// Pushes `value` and goes on (run code 1).
inline int32_t PushResult(uint32_t* result, int32_t value) {
  *result = static_cast<uint32_t>(value);
  return kScriptPushContinue;
}

}  // namespace qn
