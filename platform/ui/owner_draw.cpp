/*
 * Turns the drawing calls of a dialog procedure into a list of commands stored with the control.
 * PaintOwnerDrawn sends WM_DRAWITEM with an empty OwnerDrawing, the procedure fills it, and the
 * list then replaces the one in the control's state, from which ControlDrawing copies it out.
 * InvalidateOwnerDrawn asks for a repaint of a dialog's owner-drawn controls.
 */
#include "platform/ui/owner_draw.h"

#include <atomic>
#include <mutex>

#include "platform/ui/dialog_state.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace pf {

void OwnerDrawing::Fill(const RECT& rect, uint32_t argb) {
  commands_.push_back(OwnerDrawCommand{OwnerDrawCommand::Kind::kFill, rect, argb, nullptr});
}

void OwnerDrawing::Frame(const RECT& rect, uint32_t argb) {
  commands_.push_back(OwnerDrawCommand{OwnerDrawCommand::Kind::kFrame, rect, argb, nullptr});
}

void OwnerDrawing::Picture(const RECT& rect, int32_t width, int32_t height, std::vector<uint8_t> bgra) {
  // The product is taken in size_t, since large sides would overflow int32_t. A 2 by 3 picture
  // must bring exactly 24 bytes.
  if (width <= 0 || height <= 0 || bgra.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return;
  // One counter serves all drawings and starts at 1, so a picture made here does not carry the
  // default serial 0.
  static std::atomic<uint64_t> next_serial{1};
  auto picture = std::make_shared<OwnerPicture>();
  picture->width = width;
  picture->height = height;
  picture->bgra = std::move(bgra);
  picture->serial = next_serial++;
  commands_.push_back(OwnerDrawCommand{OwnerDrawCommand::Kind::kPicture, rect, 0, std::move(picture)});
}

bool SetControlPointer(HWND control, PointerShape shape) {
  return ui_detail::WithControlState(control, [&](ui_detail::ControlState& c) { c.pointer = shape; });
}

std::vector<OwnerDrawCommand> ControlDrawing(HWND control) {
  std::vector<OwnerDrawCommand> drawing;
  ui_detail::WithControlState(control, [&](ui_detail::ControlState& c) { drawing = c.drawing; });
  return drawing;
}

namespace ui_detail {

void PaintOwnerDrawn(HWND control) {
  DRAWITEMSTRUCT item;
  HWND dialog = 0;
  bool owner_drawn = false;
  WithControlState(control, [&](ControlState& c) {
    owner_drawn = c.kind == ControlKind::kOwnerDrawn && c.visible;
    dialog = c.dialog;
    item.CtlID = static_cast<UINT>(c.id);
    item.rcItem = RECT{0, 0, c.rect.width(), c.rect.height()};
  });
  // A hidden control keeps the drawing it had, as nothing is sent or stored for it.
  if (!owner_drawn || dialog == 0) return;
  OwnerDrawing drawing;
  item.hwndItem = control;
  // Points at a local, so the procedure may use the record and its drawing only until SendMessage
  // returns.
  item.drawing = &drawing;
  SendMessage(dialog, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  // The control may be gone when the procedure ended its dialog.
  WithControlState(control, [&](ControlState& c) { c.drawing = std::move(drawing.commands()); });
}

void InvalidateOwnerDrawn(HWND dialog) {
  std::vector<HWND> owner_drawn;
  {
    // Handles are gathered under the table's mutex and invalidated after its release, so this
    // function does not hold the lock across InvalidateRect.
    DialogTable& t = Dialogs();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto d = t.dialogs.find(dialog);
    if (d == t.dialogs.end()) return;
    for (HWND c : d->second.controls) {
      auto it = t.controls.find(c);
      if (it != t.controls.end() && it->second.kind == ControlKind::kOwnerDrawn) owner_drawn.push_back(c);
    }
  }
  for (HWND c : owner_drawn) InvalidateRect(c);
}

}  // namespace ui_detail

}  // namespace pf
