// Owner-drawn controls: the dialog's procedure is asked for the control's
// look when it is painted, the look is kept with the control, and the view
// draws it (fills with their opacity, pictures as textures, the hand pointer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/message.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window.h"

namespace {

using namespace pf;

constexpr int32_t kOwnerId = 60;

// What the procedure draws, and what it was told.
uint32_t g_fill = 0xFF0000FF;
std::vector<uint8_t> g_picture;  // 2 x 2, drawn in the right half when set
int g_draw_requests = 0;
DRAWITEMSTRUCT g_last_item;
std::vector<std::string> g_clicks;
WNDPROC g_owner_proc = nullptr;

INT_PTR DrawingProc(HWND, WindowMessage message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) return 1;
  if (message != WM_DRAWITEM) return 0;
  ++g_draw_requests;
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  g_last_item = *item;
  const RECT& r = item->rcItem;
  item->drawing->Fill(RECT{r.left, r.top, r.right / 2, r.bottom}, g_fill);
  if (!g_picture.empty()) item->drawing->Picture(RECT{r.right / 2, r.top, r.right, r.bottom}, 2, 2, g_picture);
  return 1;
}

LRESULT ClickRecorder(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) g_clicks.push_back("down");
  if (message == WM_LBUTTONUP) g_clicks.push_back("up");
  return CallWindowProc(g_owner_proc, hwnd, message, wParam, lParam);
}

DialogTemplate OwnerTemplate(bool disabled = false) {
  DialogTemplate t;
  t.id = 901;
  t.width_dlu = 120;
  t.height_dlu = 60;
  ControlTemplate c;
  c.kind = ControlKind::kOwnerDrawn;
  c.id = kOwnerId;
  c.dlu = RECT{8, 8, 88, 48};
  c.disabled = disabled;
  t.controls = {c};
  return t;
}

void Pump() {
  MSG msg;
  for (int i = 0; i < 100 && PeekMessage(msg, PM_REMOVE); ++i) DispatchMessage(msg);
}

class UiOwnerDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fill = 0xFF0000FF;
    g_picture.clear();
    g_draw_requests = 0;
    g_last_item = DRAWITEMSTRUCT{};
    g_clicks.clear();
  }
};

TEST_F(UiOwnerDraw, TheProcedureDrawsWhenTheDialogAppearsAndWhenTheControlIsInvalidated) {
  const HWND dialog = CreateDialogIndirectParam(OwnerTemplate(), 0, DrawingProc, 0);
  const HWND control = GetDlgItem(dialog, kOwnerId);
  ASSERT_NE(control, 0u);
  // Painting waits for the dialog's loop, as on the desktop.
  EXPECT_TRUE(ControlDrawing(control).empty());
  Pump();
  ASSERT_EQ(g_draw_requests, 1);
  EXPECT_EQ(g_last_item.CtlID, static_cast<UINT>(kOwnerId));
  EXPECT_EQ(g_last_item.hwndItem, control);
  EXPECT_EQ(g_last_item.CtlType, ODT_STATIC);
  const RECT pixels = DialogUnitsToPixels(RECT{8, 8, 88, 48});
  EXPECT_EQ(g_last_item.rcItem.right, pixels.width());
  EXPECT_EQ(g_last_item.rcItem.bottom, pixels.height());
  std::vector<OwnerDrawCommand> drawing = ControlDrawing(control);
  ASSERT_EQ(drawing.size(), 1u);
  EXPECT_EQ(drawing[0].kind, OwnerDrawCommand::Kind::kFill);
  EXPECT_EQ(drawing[0].argb, 0xFF0000FFu);

  // Nothing new is asked for until the control is invalidated.
  g_fill = 0x8000FF00;
  Pump();
  EXPECT_EQ(g_draw_requests, 1);
  ASSERT_TRUE(InvalidateRect(control));
  Pump();
  EXPECT_EQ(g_draw_requests, 2);
  drawing = ControlDrawing(control);
  ASSERT_EQ(drawing.size(), 1u);
  EXPECT_EQ(drawing[0].argb, 0x8000FF00u);
  // The snapshot the view draws from carries it.
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  ASSERT_EQ(snapshot.controls.size(), 1u);
  ASSERT_EQ(snapshot.controls[0].drawing.size(), 1u);
  EXPECT_EQ(snapshot.controls[0].drawing[0].argb, 0x8000FF00u);
  DestroyWindow(dialog);
}

TEST_F(UiOwnerDraw, AClickReachesTheControlsOwnProcedure) {
  for (bool disabled : {false, true}) {
    g_clicks.clear();
    const HWND dialog = CreateDialogIndirectParam(OwnerTemplate(disabled), 0, DrawingProc, 0);
    const HWND control = GetDlgItem(dialog, kOwnerId);
    g_owner_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LPARAM>(&ClickRecorder)));
    ASSERT_NE(g_owner_proc, nullptr);
    EXPECT_EQ(ApplyDialogInput(dialog, DialogInput{DialogInput::Kind::kClick, kOwnerId, {}, 0}), !disabled);
    const std::vector<std::string> expected =
        disabled ? std::vector<std::string>{} : std::vector<std::string>{"down", "up"};
    EXPECT_EQ(g_clicks, expected);
    DestroyWindow(dialog);
  }
}

const uint8_t* PixelAt(const OffscreenDialogView& view, int x, int y) {
  return &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4];
}

TEST_F(UiOwnerDraw, TheViewDrawsTheFillWithItsOpacityAndThePicture) {
  // Opaque blue, then half-opaque red over the dialog's face; the picture is
  // four green pixels.
  g_picture = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  const HWND dialog = CreateDialogIndirectParam(OwnerTemplate(), 0, DrawingProc, 0);
  Pump();
  const RECT r = DialogUnitsToPixels(RECT{8, 8, 88, 48});
  const int left_x = r.left + r.width() / 4, right_x = r.left + 3 * r.width() / 4, mid_y = r.top + r.height() / 2;
  OffscreenDialogView view(DialogUnitsToPixels(RECT{0, 0, 120, 60}).right,
                           DialogUnitsToPixels(RECT{0, 0, 120, 60}).bottom);
  ASSERT_TRUE(view.Draw(dialog));
  const uint8_t* fill = PixelAt(view, left_x, mid_y);  // B, G, R
  EXPECT_GT(fill[0], 240);
  EXPECT_LT(fill[1], 16);
  EXPECT_LT(fill[2], 16);
  const uint8_t* picture = PixelAt(view, right_x, mid_y);
  EXPECT_LT(picture[0], 16);
  EXPECT_GT(picture[1], 240);
  EXPECT_LT(picture[2], 16);

  g_fill = 0x80FF0000;
  InvalidateRect(GetDlgItem(dialog, kOwnerId));
  Pump();
  ASSERT_TRUE(view.Draw(dialog));
  fill = PixelAt(view, left_x, mid_y);
  // Half of red over the light face (240): red stays high, blue and green halve.
  EXPECT_GT(fill[2], 240);
  EXPECT_GT(fill[0], 100);
  EXPECT_LT(fill[0], 140);
  EXPECT_NEAR(fill[0], fill[1], 2);
  // Outside the control the face stays.
  const uint8_t* face = PixelAt(view, 2, 2);
  EXPECT_EQ(face[0], face[2]);
  DestroyWindow(dialog);
}

TEST_F(UiOwnerDraw, TheHandShowsOverAControlThatAsksForIt) {
  const HWND dialog = CreateDialogIndirectParam(OwnerTemplate(), 0, DrawingProc, 0);
  Pump();
  const RECT r = DialogUnitsToPixels(RECT{8, 8, 88, 48});
  OffscreenDialogView view(200, 100);
  struct Case {
    bool hand;
    int x, y;
    bool shown;
  };
  const Case cases[] = {
      {false, r.left + 5, r.top + 5, false},
      {true, r.left + 5, r.top + 5, true},
      {true, r.right + 5, r.bottom + 5, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetControlPointer(GetDlgItem(dialog, kOwnerId), c.hand ? PointerShape::kHand : PointerShape::kArrow));
    view.SetPointer(c.x, c.y);
    // Hovering is known from the frame before.
    ASSERT_TRUE(view.Draw(dialog));
    ASSERT_TRUE(view.Draw(dialog));
    EXPECT_EQ(view.hand_pointer(), c.shown) << c.hand << " " << c.x;
  }
  DestroyWindow(dialog);
  EXPECT_FALSE(SetControlPointer(GetDlgItem(dialog, kOwnerId), PointerShape::kHand));
}

}  // namespace
