// Owner-drawn controls ("owner" in dialog templates): the dialog procedure
// draws them. Whenever such a control is painted (its dialog appears, or
// InvalidateRect names it) the procedure gets WM_DRAWITEM with a record that
// holds a drawing to fill. The drawing is a short list of shapes and
// pictures kept with the control, which the view draws on its own thread:
// the procedure is never called from the view, and a test reads what was
// asked for without pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/ui_types.h"

namespace pf {

#define PF_OWNER_DRAW_MESSAGES(X) X(WM_DRAWITEM, 0x002B)
PF_DEFINE_WINDOW_MESSAGES(kOwnerDrawWindowMessages, PF_OWNER_DRAW_MESSAGES)
// CtlType of the record: the control kinds that can be owner-drawn here.
inline constexpr UINT ODT_STATIC = 5;
// itemAction: the whole control is to be drawn.
inline constexpr UINT ODA_DRAWENTIRE = 1;

// A picture in the drawing: B, G, R, A bytes, rows top-down. Alpha blends it
// over what lies below. `serial` tells the view whether it has the pixels
// already (a new picture has a new number).
struct OwnerPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;
  uint64_t serial = 0;
};

struct OwnerDrawCommand {
  enum class Kind : uint8_t {
    kFill,     // the rectangle in `argb`
    kFrame,    // a one-pixel line round the rectangle in `argb`
    kPicture,  // `picture` scaled into the rectangle
  };
  Kind kind = Kind::kFill;
  RECT rect;          // in the control, pixels
  uint32_t argb = 0;  // alpha in the top byte: 255 opaque
  std::shared_ptr<const OwnerPicture> picture;
};

// What a procedure draws, in the control's own coordinates, in order.
class OwnerDrawing {
 public:
  void Fill(const RECT& rect, uint32_t argb);
  void Frame(const RECT& rect, uint32_t argb);
  // Takes the pixels (width * height * 4 bytes; others are ignored).
  void Picture(const RECT& rect, int32_t width, int32_t height, std::vector<uint8_t> bgra);
  const std::vector<OwnerDrawCommand>& commands() const { return commands_; }
  std::vector<OwnerDrawCommand>& commands() { return commands_; }

 private:
  std::vector<OwnerDrawCommand> commands_;
};

// lParam of WM_DRAWITEM (wParam is the control id). In place of a device
// context the record carries the drawing the procedure fills.
struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_STATIC;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;
  HWND hwndItem = 0;
  RECT rcItem;  // the control's client rectangle: (0, 0) to its size
  OwnerDrawing* drawing = nullptr;
};

// The pointer's shape over a control: a procedure that answers WM_SETCURSOR
// for a control sets it here once, as the view shows the pointer on another
// thread than the procedure runs. False for no control.
enum class PointerShape : uint8_t { kArrow, kHand };
bool SetControlPointer(HWND control, PointerShape shape);

// What the control was last asked to show (empty before its first paint, or
// when its procedure drew nothing).
std::vector<OwnerDrawCommand> ControlDrawing(HWND control);

}  // namespace pf
