// The input-method state of a window: whether the system input method is
// open for it and where its status window sits.
//
// On the desktop the input method is the window server's: a window the
// server shows has a context, open while the server lets the input method
// compose (closed, typing still comes as plain characters); the input
// method keeps its own status window, so its place is not asked for.
// Without a window server no window has a context and every operation does
// nothing. Another backend may be installed (tests do).
#pragma once

#include "platform/ui/ui_types.h"

namespace pf {

class ImeBackend {
 public:
  virtual ~ImeBackend() = default;
  // A context handle for the window (nonzero), or 0 when it has none.
  virtual uintptr_t GetContext(HWND hwnd) = 0;
  virtual bool GetOpenStatus(uintptr_t context) = 0;
  virtual void SetOpenStatus(uintptr_t context, bool open) = 0;
  virtual bool GetStatusWindowPos(uintptr_t context, POINT& out) = 0;
  virtual void SetStatusWindowPos(uintptr_t context, const POINT& position) = 0;
  virtual void ReleaseContext(HWND hwnd, uintptr_t context) = 0;
};

// The installed backend, or the window server's.
ImeBackend& CurrentImeBackend();
void SetImeBackend(ImeBackend* backend);

}  // namespace pf
