/*
 * Places and activates windows through the pf window calls, and runs a message box and the save
 * dialog. A caller's rectangle is written only after the conversions on local copies have
 * succeeded. The save dialog translates in both directions: CP932 filter, title and engine path
 * become UTF-8 on the way in, and the chosen host path becomes an engine path on the way out.
 */
#include "core/util_window.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/util_shell.h"
#include "platform/os/fs_path.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/window.h"

namespace qn {

int CenterWindowRectOnScreen(pf::RECT* rect, uint32_t style, uint32_t ex_style, int has_menu) {
  if (!rect) return 0;
  const int width = rect->right;
  const int height = rect->bottom;
  pf::RECT r;
  // An 800 x 600 client area on a 1920 x 1080 screen becomes 560, 240, 1360, 840 before the frame
  // is added; left and top on input are ignored.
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
  // A reference spanning 100 to 500 and a window 200 wide give 100 + (400 - 200) / 2 = 200; a
  // window wider than the reference gets a negative offset.
  const int x = ref.left + ((ref.right - ref.left) - width) / 2;
  const int y = ref.top + ((ref.bottom - ref.top) - height) / 2;
  return pf::SetWindowPos(window, x, y, width, height, pf::SWP_NOZORDER | pf::SWP_NOSIZE) ? 1 : 0;
}

int ForceForegroundWindow(pf::HWND window) {
  if (!pf::IsWindow(window)) return 0;
  // The result is ignored, so 1 says only that the window exists, not that it has the focus.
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

int ChooseSaveFileName(pf::HWND owner, const char* filter, const char* title, const char* default_extension,
                       char* path) {
  if (!path) return 0;
  // A filter names a few kinds; the bound keeps a filter without its ending
  // empty text from running on.
  constexpr int kMaxKinds = 32;
  constexpr size_t kPathBytes = 260;
  pf::SaveFileRequest request;
  for (const char* p = filter; p && *p && request.kinds.size() < kMaxKinds;) {
    const std::string_view description(p);
    const char* patterns = p + description.size() + 1;
    const std::string_view pattern_text(patterns);
    request.kinds.push_back({pf::SjisToUtf8Lossy(description), pf::SjisToUtf8Lossy(pattern_text)});
    p = patterns + pattern_text.size() + 1;
  }
  if (title) request.title_utf8 = pf::SjisToUtf8Lossy(title);
  if (default_extension) request.default_extension = pf::SjisToUtf8Lossy(default_extension);
  // strnlen keeps a buffer without a terminator from being read past its 260 bytes.
  const std::string_view start(path, strnlen(path, kPathBytes));
  if (!start.empty() && !pf::ResolveGamePath(start, request.path_utf8)) request.path_utf8.clear();
  if (!pf::GetSaveFileName(owner, request)) return 0;
  std::string chosen;
  // path stays untouched on cancel or failure; at most 259 bytes fit beside the terminator.
  if (!pf::LinuxPathToGame(request.path_utf8, chosen) || chosen.size() >= kPathBytes) return 0;
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return 1;
}

}  // namespace qn
