// The input-method state of the main window: saved at start-up, closed while
// the game fills the display, re-applied when it is windowed again and put
// back at exit. A window without an input context makes every step a no-op.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

class qnImeState {
 public:
  explicit qnImeState(pf::HWND window);
  ~qnImeState() { Restore(); }
  qnImeState(const qnImeState&) = delete;
  qnImeState& operator=(const qnImeState&) = delete;

  void Reapply();
  void Close();
  void Restore();

  bool has_context() const { return context_ != 0; }

 private:
  pf::HWND window_;
  uintptr_t context_ = 0;
  int32_t open_status_ = 0;
  pf::POINT status_position_{0, 0};
  int32_t position_valid_ = 0;
};
