// The input devices of a window: keyboard, mouse and joystick state mapped onto
// the engine's virtual buttons. The main window owns them; the input layer
// fills in their state keeping.
#pragma once

#include "platform/ui/ui_types.h"

class qnInputDevices {
 public:
  explicit qnInputDevices(pf::HWND window) : window_(window) {}
  virtual ~qnInputDevices() = default;
  qnInputDevices(const qnInputDevices&) = delete;
  qnInputDevices& operator=(const qnInputDevices&) = delete;

  pf::HWND window() const { return window_; }

 private:
  pf::HWND window_;
};
