// Tooltip windows: each keeps the controls it holds tips for; the tip texts
// live with the controls, where the view finds them.
#include "platform/ui/tooltip.h"

#include <algorithm>
#include <mutex>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

using ui_detail::ControlState;
using ui_detail::Dialogs;
using ui_detail::DialogTable;
using ui_detail::TooltipState;

// Expects the table's mutex to be held. A control is cleared only if it still names this tooltip,
// so a tip that another tooltip has taken over survives. The tooltip's own entry is left for the
// caller to erase.
void ForgetTools(DialogTable& t, HWND tip) {
  auto it = t.tooltips.find(tip);
  if (it == t.tooltips.end()) return;
  for (HWND tool : it->second.tools) {
    auto c = t.controls.find(tool);
    if (c != t.controls.end() && c->second.tip_window == tip) {
      c->second.tip_window = 0;
      c->second.tip_cp932.clear();
      c->second.tip_utf8.clear();
    }
  }
  it->second.tools.clear();
}

// Copies the tooltip's state to a control it holds: what the view shows.
void Publish(const TooltipState& tip, ControlState& c) {
  // A deactivated tooltip publishes an empty text but leaves tip_cp932 alone, so TTM_ACTIVATE can
  // bring the tip back from it later.
  c.tip_utf8 = tip.active ? SjisToUtf8Lossy(c.tip_cp932) : std::string();
  c.tip_width = tip.max_width;
}

LRESULT ToolTipProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  DialogTable& t = Dialogs();
  // Held for the whole message, because a tip is recorded twice, in the tooltip's tool list and in
  // the control's tip_window, and the two must change together.
  std::lock_guard<std::mutex> lock(t.mutex);
  // Handled before the lookup below, which would create a fresh entry for a window that is going
  // away.
  if (message == WM_NCDESTROY) {
    ForgetTools(t, hwnd);
    t.tooltips.erase(hwnd);
    return 0;
  }
  // The state comes into being with the first message that gets here; there is no separate
  // creation step.
  TooltipState& tip = t.tooltips[hwnd];
  switch (message) {
    case TTM_ADDTOOL:
    case TTM_UPDATETIPTEXT:
    case TTM_DELTOOL: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      if (!info || !(info->uFlags & TTF_IDISHWND)) return 0;
      const HWND tool = static_cast<HWND>(info->uId);
      auto c = t.controls.find(tool);
      if (c == t.controls.end()) return 0;
      const bool ours = c->second.tip_window == hwnd;
      if (message == TTM_DELTOOL) {
        if (!ours) return 0;
        c->second.tip_window = 0;
        c->second.tip_cp932.clear();
        c->second.tip_utf8.clear();
        std::erase(tip.tools, tool);
        return 0;
      }
      // An update changes only a tip this tooltip already holds. Adding a control a second time
      // just replaces its text, without a second entry in the tool list.
      if (message == TTM_UPDATETIPTEXT && !ours) return 0;
      if (!ours) {
        // A control has one tip: another tooltip's gives way.
        auto other = t.tooltips.find(c->second.tip_window);
        if (other != t.tooltips.end()) std::erase(other->second.tools, tool);
        tip.tools.push_back(tool);
        c->second.tip_window = hwnd;
      }
      c->second.tip_cp932 = info->lpszText ? info->lpszText : "";
      Publish(tip, c->second);
      return 1;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tip.tools.size());
    case TTM_SETMAXTIPWIDTH: {
      const int32_t previous = tip.max_width;
      // A negative width becomes 0, so an lParam of -1 stores 0.
      tip.max_width = std::max<int32_t>(0, static_cast<int32_t>(lParam));
      // Each control carries its own copy of the width, so a change has to be published to all the
      // tools again.
      for (HWND tool : tip.tools) {
        auto c = t.controls.find(tool);
        if (c != t.controls.end()) Publish(tip, c->second);
      }
      return previous;
    }
    case TTM_GETMAXTIPWIDTH: return tip.max_width;
    case TTM_ACTIVATE:
      tip.active = wParam != 0;
      for (HWND tool : tip.tools) {
        auto c = t.controls.find(tool);
        if (c != t.controls.end()) Publish(tip, c->second);
      }
      return 0;
    default: return 0;
  }
}

void RegisterToolTipClass() {
  static std::once_flag once;
  // Registers the window class once per process, however many tooltips are created and from
  // whichever threads.
  std::call_once(once, [] {
    WindowClass cls;
    cls.name = std::string(TOOLTIPS_CLASS);
    cls.procedure = ToolTipProc;
    RegisterClass(cls);
  });
}

}  // namespace

HWND CreateToolTip(HWND dialog, uint32_t style) {
  if (!IsDialog(dialog)) return 0;
  RegisterToolTipClass();
  CreateWindowParams params;
  params.class_name = std::string(TOOLTIPS_CLASS);
  // The tooltip is made a child whatever the caller asked for: WS_POPUP is taken out and WS_CHILD
  // put in.
  params.style = (style & ~WS_POPUP) | WS_CHILD;
  params.owner = dialog;
  return CreateWindow(params);
}

}  // namespace pf
