#include "core/util_window.h"

#include "core/util_shell.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace qn {

int CenterWindowRectOnScreen(pf::RECT* rect, uint32_t style, uint32_t ex_style, int has_menu) {
  if (!rect) return 0;
  const int width = rect->right;
  const int height = rect->bottom;
  pf::RECT r;
  r.left = (pf::GetSystemMetrics(pf::SM_CXSCREEN) - width) / 2;
  r.top = (pf::GetSystemMetrics(pf::SM_CYSCREEN) - height) / 2;
  r.right = r.left + width;
  r.bottom = r.top + height;
  if (!pf::AdjustWindowRectEx(r, style, has_menu != 0, ex_style == static_cast<uint32_t>(-1) ? 0 : ex_style)) return 0;
  *rect = r;
  return 1;
}

int CenterWindowOver(pf::HWND reference, pf::HWND window) {
  pf::RECT ref, own;
  if (!pf::IsWindow(reference) || !pf::IsWindow(window) || !pf::GetWindowRect(reference, ref) ||
      !pf::GetWindowRect(window, own))
    return 0;
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const int x = ref.left + ((ref.right - ref.left) - width) / 2;
  const int y = ref.top + ((ref.bottom - ref.top) - height) / 2;
  return pf::SetWindowPos(window, x, y, width, height, pf::SWP_NOZORDER | pf::SWP_NOSIZE) ? 1 : 0;
}

int ForceForegroundWindow(pf::HWND window) {
  if (!pf::IsWindow(window)) return 0;
  pf::SetForegroundWindow(window);
  return 1;
}

int ClientRectToScreen(pf::RECT* rect, pf::HWND window) {
  if (!rect || !pf::IsWindow(window)) return 0;
  pf::POINT top_left{rect->left, rect->top};
  pf::POINT bottom_right{rect->right, rect->bottom};
  if (!pf::ClientToScreen(window, top_left) || !pf::ClientToScreen(window, bottom_right)) return 0;
  *rect = pf::RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  return 1;
}

int ShowShellExecuteError(pf::HWND owner, int code) {
  const char* text = GetShellExecuteErrorText(code);
  if (!text) return 0;
  return pf::MessageBox(owner, text, GetShellExecuteErrorCaption(), pf::MB_OK);
}

}  // namespace qn
