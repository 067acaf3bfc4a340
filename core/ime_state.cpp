/*
 * Reads a window's input-method open status and status-window position at construction, then
 * reapplies, closes or restores them through the current backend.
 */
#include "core/ime_state.h"

#include "platform/ui/ime_context.h"

qnImeState::qnImeState(pf::HWND window) : window_(window) {
  pf::ImeBackend& ime = pf::CurrentImeBackend();
  context_ = ime.GetContext(window);
  if (!context_) return;
  open_status_ = ime.GetOpenStatus(context_) ? 1 : 0;
  position_valid_ = ime.GetStatusWindowPos(context_, status_position_) ? 1 : 0;
}

void qnImeState::Reapply() {
  if (context_) pf::CurrentImeBackend().SetOpenStatus(context_, open_status_ != 0);
}

void qnImeState::Close() {
  if (context_) pf::CurrentImeBackend().SetOpenStatus(context_, false);
}

void qnImeState::Restore() {
  if (!context_) return;
  pf::ImeBackend& ime = pf::CurrentImeBackend();
  if (position_valid_) ime.SetStatusWindowPos(context_, status_position_);
  ime.SetOpenStatus(context_, open_status_ != 0);
  ime.ReleaseContext(window_, context_);
  // With the context cleared, a second Restore does nothing, so the destructor may follow an
  // explicit call.
  context_ = 0;
  window_ = 0;
}
