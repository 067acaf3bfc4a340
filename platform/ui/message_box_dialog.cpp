#include "platform/ui/message_box_dialog.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

// Dialog units, as the built-in templates are laid out.
constexpr int32_t kBoxMargin = 10;
constexpr int32_t kBoxButtonWidth = 50;
constexpr int32_t kBoxButtonHeight = 14;
constexpr int32_t kBoxButtonGap = 6;
constexpr int32_t kBoxMinTextWidth = 100;
// The widest a line of text runs before it wraps, in pixels: a long text
// becomes a block that reads comfortably instead of one long line.
constexpr int32_t kBoxWrapPixels = 420;

UINT ButtonsOf(UINT type) { return type & 0xF; }

// The answer of Escape and the close box: what a box offers of Cancel, No
// and OK, in that order.
int CancelAnswer(UINT type) {
  switch (ButtonsOf(type)) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

std::vector<std::pair<int32_t, const char*>> ButtonsFor(UINT type) {
  switch (ButtonsOf(type)) {
    case MB_YESNO: return {{IDYES, "はい"}, {IDNO, "いいえ"}};
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}};
    default: return {{IDOK, "OK"}};
  }
}

// Texts of the engine may break their lines the way of the original
// platform; a stray carriage return would show as a glyph of its own.
std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

int32_t PixelsToUnitsX(int32_t pixels) { return (pixels * 4 + kDialogBaseUnitX - 1) / kDialogBaseUnitX; }
int32_t PixelsToUnitsY(int32_t pixels) { return (pixels * 8 + kDialogBaseUnitY - 1) / kDialogBaseUnitY; }

INT_PTR MessageBoxProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: SetWindowLongPtr(dialog, GWLP_USERDATA, lParam); return 1;
    case WM_COMMAND: {
      if (HIWORD(wParam) != BN_CLICKED) return 0;
      const int id = LOWORD(wParam);
      const auto type = static_cast<UINT>(GetWindowLongPtr(dialog, GWLP_USERDATA));
      if (id == IDCANCEL) {
        EndDialog(dialog, CancelAnswer(type));
        return 1;
      }
      for (const auto& [button, text] : ButtonsFor(type)) {
        if (button == id) EndDialog(dialog, id);
      }
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

DialogTemplate MessageBoxTemplate(const MessageBoxRequest& request) {
  const std::string text = WithoutCarriageReturns(request.text_utf8);
  int32_t text_width = 0, text_height = 0;
  MeasureDialogText(text, kBoxWrapPixels, &text_width, &text_height);
  const auto buttons = ButtonsFor(request.type);
  const int32_t count = static_cast<int32_t>(buttons.size());
  const int32_t row_width = count * kBoxButtonWidth + (count - 1) * kBoxButtonGap;
  // A unit more than the text needs, so that rounding never wraps it anew.
  const int32_t text_units = std::max(kBoxMinTextWidth, PixelsToUnitsX(text_width) + 1);
  const int32_t text_units_high = std::max(8, PixelsToUnitsY(text_height));

  DialogTemplate t;
  t.caption_utf8 = request.caption_utf8;
  t.width_dlu = std::max(text_units, row_width) + 2 * kBoxMargin;
  const int32_t buttons_top = kBoxMargin + text_units_high + kBoxMargin;
  t.height_dlu = buttons_top + kBoxButtonHeight + kBoxMargin / 2 + 2;

  ControlTemplate label;
  label.kind = ControlKind::kStatic;
  label.id = kMessageBoxTextId;
  label.text_utf8 = text;
  label.dlu = RECT{kBoxMargin, kBoxMargin, kBoxMargin + text_units, kBoxMargin + text_units_high};
  t.controls.push_back(std::move(label));

  const int32_t default_index = (request.type & MB_DEFBUTTON2) != 0 && count > 1 ? 1 : 0;
  int32_t x = (t.width_dlu - row_width) / 2;
  for (int32_t i = 0; i < count; ++i) {
    ControlTemplate b;
    b.kind = i == default_index ? ControlKind::kDefaultButton : ControlKind::kPushButton;
    b.id = buttons[static_cast<size_t>(i)].first;
    b.text_utf8 = buttons[static_cast<size_t>(i)].second;
    b.dlu = RECT{x, buttons_top, x + kBoxButtonWidth, buttons_top + kBoxButtonHeight};
    t.controls.push_back(std::move(b));
    x += kBoxButtonWidth + kBoxButtonGap;
  }
  return t;
}

int RunMessageBoxDialog(const MessageBoxRequest& request) {
  const DialogTemplate t = MessageBoxTemplate(request);
  const INT_PTR answer =
      ui_detail::RunModalDialog(t, request.owner, MessageBoxProc, static_cast<LPARAM>(request.type), false);
  return answer < 0 ? 0 : static_cast<int>(answer);
}

}  // namespace pf
