// The input-method state of a window: whether the system input method is
// open for it and where its status window sits.
//
// The engine's windows take no text outside dialogs (the edit fields of the
// dialog layer switch the desktop's text input on and off themselves), so the
// windows of the user-interface layer have no input context: every operation
// here then does nothing. A backend that has contexts may be installed.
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

// The installed backend, or one under which no window has a context.
ImeBackend& CurrentImeBackend();
void SetImeBackend(ImeBackend* backend);

}  // namespace pf
