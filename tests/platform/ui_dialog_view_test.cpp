// The ImGui view of a dialog, drawn without a desktop window: the frame must
// hold the dialog's controls, seen as dark text pixels on the light face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/ip_address.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window.h"

namespace {

using namespace pf;

INT_PTR QuietProc(HWND, WindowMessage, WPARAM, LPARAM) { return 0; }

// Pixels inside the rectangle darker than the dialog's face (text, frames).
int DarkPixels(const OffscreenDialogView& view, const RECT& r) {
  int dark = 0;
  for (int y = std::max(0, r.top); y < std::min(view.height(), r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(view.width(), r.right); ++x) {
      const uint8_t* p =
          &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4];
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) ++dark;
    }
  }
  return dark;
}

TEST(UiDialogView, TheDebugDialogIsDrawnWithItsTexts) {
  const HWND dialog = CreateDialogParam(112, 0, QuietProc, 0);
  ASSERT_NE(dialog, 0u);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  OffscreenDialogView view(snapshot.width, snapshot.height);
  ASSERT_TRUE(view.ok());

  ASSERT_TRUE(view.DrawEmpty());
  const RECT whole{0, 0, snapshot.width, snapshot.height};
  EXPECT_EQ(DarkPixels(view, whole), snapshot.width * snapshot.height);  // cleared to black, nothing drawn

  ASSERT_TRUE(view.Draw(dialog));
  // The face is light; the controls put dark pixels where they stand.
  EXPECT_LT(DarkPixels(view, whole), snapshot.width * snapshot.height / 4);
  RECT exec_text{};
  RECT empty_corner{};
  for (const ControlSnapshot& c : snapshot.controls) {
    if (c.id == 1040) exec_text = c.rect;
  }
  ASSERT_FALSE(exec_text.empty());
  EXPECT_GT(DarkPixels(view, exec_text), 20);
  // A text that changes changes the pixels of its control.
  const std::vector<uint8_t> before = view.pixels();
  SetDlgItemText(dialog, 1040, "123456:654321");
  ASSERT_TRUE(view.Draw(dialog));
  EXPECT_NE(before, view.pixels());
  // Below the last row of controls nothing is drawn.
  empty_corner = RECT{0, snapshot.height - 4, 20, snapshot.height};
  EXPECT_EQ(DarkPixels(view, empty_corner), 0);
  DestroyWindow(dialog);
  EXPECT_FALSE(view.Draw(dialog));
}

ControlTemplate Control(ControlKind kind, int32_t id, const char* text, RECT dlu) {
  ControlTemplate c;
  c.kind = kind;
  c.id = id;
  c.text_utf8 = text;
  c.dlu = dlu;
  return c;
}

// Every control kind the list view, up-down, IP address, tree and tab
// controls added, filled as a program would; the tooltip of the edit field.
void FillControls(HWND dialog) {
  char name[] = "Item", value[] = "Value";
  for (char* text : {name, value}) {
    LVCOLUMN column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cx = 90;
    SendDlgItemMessage(dialog, 60, LVM_INSERTCOLUMN, text == name ? 0 : 1, reinterpret_cast<LPARAM>(&column));
  }
  LVITEM row;
  row.mask = LVIF_TEXT;
  char cell[] = "OS";
  row.pszText = cell;
  SendDlgItemMessage(dialog, 60, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
  SendDlgItemMessage(dialog, 71, UDM_SETPOS32, 0, 42);
  SendDlgItemMessage(dialog, 80, IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(192, 168, 0, 1)));
  TVINSERTSTRUCT insert;
  insert.item.mask = TVIF_TEXT;
  char scene[] = "scene";
  insert.item.pszText = scene;
  insert.hParent =
      static_cast<HTREEITEM>(SendDlgItemMessage(dialog, 90, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  SendDlgItemMessage(dialog, 90, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
  SendDlgItemMessage(dialog, 90, TVM_EXPAND, TVE_EXPAND, insert.hParent);
  for (char* text : {name, value}) {
    TCITEM tab;
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    SendDlgItemMessage(dialog, 95, TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&tab));
  }
}

TEST(UiDialogView, TheCommonControlsAndTheirTipsAreDrawn) {
  DialogTemplate t;
  t.id = 902;
  t.caption_utf8 = "controls";
  t.width_dlu = 300;
  t.height_dlu = 190;
  t.controls = {
      Control(ControlKind::kListView, 60, "", RECT{4, 4, 204, 60}),
      Control(ControlKind::kEdit, 70, "", RECT{4, 64, 44, 76}),
      Control(ControlKind::kUpDown, 71, "", RECT{44, 64, 52, 76}),
      Control(ControlKind::kIpAddress, 80, "", RECT{60, 64, 160, 76}),
      Control(ControlKind::kTreeView, 90, "", RECT{4, 80, 104, 140}),
      Control(ControlKind::kTab, 95, "", RECT{110, 80, 290, 140}),
  };
  const HWND dialog = CreateDialogIndirectParam(t, 0, QuietProc, 0);
  ASSERT_NE(dialog, 0u);
  FillControls(dialog);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  OffscreenDialogView view(snapshot.width, snapshot.height);
  ASSERT_TRUE(view.ok());
  ASSERT_TRUE(view.Draw(dialog));
  for (const ControlSnapshot& c : snapshot.controls) {
    EXPECT_GT(DarkPixels(view, c.rect), 10) << "control " << c.id;
  }
  // An empty list view draws its frame and header, not its rows.
  RECT first_row{};
  for (const ControlSnapshot& c : snapshot.controls) {
    if (c.id == 60) {
      first_row = RECT{c.rect.left + 2, c.rect.top + kListViewHeaderHeight, c.rect.left + 80,
                       c.rect.top + kListViewHeaderHeight + kListViewRowHeight};
    }
  }
  const int row_pixels = DarkPixels(view, first_row);
  EXPECT_GT(row_pixels, 10);
  SendDlgItemMessage(dialog, 60, LVM_DELETEALLITEMS, 0, 0);
  ASSERT_TRUE(view.Draw(dialog));
  EXPECT_EQ(DarkPixels(view, first_row), 0);

  // The tip shows beside the pointer resting on the edit field, outside it.
  const HWND tip = CreateToolTip(dialog, TTS_NOPREFIX);
  TOOLINFO info;
  info.uFlags = TTF_IDISHWND;
  info.hwnd = dialog;
  info.uId = GetDlgItem(dialog, 70);
  info.lpszText = "volume of the music";
  ASSERT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
  const RECT edit = DialogUnitsToPixels(RECT{4, 64, 44, 76});
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(view.Draw(dialog));
  const std::vector<uint8_t> without = view.pixels();
  view.SetPointer(edit.left + 5, edit.top + 5);
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(view.Draw(dialog));
  // The field itself may show that it is hovered; the tip lies over more
  // than the field.
  int changed_outside = 0;
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      if (x >= edit.left && x < edit.right && y >= edit.top && y < edit.bottom) continue;
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4;
      changed_outside += std::memcmp(&without[at], &view.pixels()[at], 3) != 0;
    }
  }
  EXPECT_GT(changed_outside, 300);
  DestroyWindow(dialog);
}

INT_PTR LabelPageProc(HWND, WindowMessage, WPARAM, LPARAM) { return 0; }

TEST(UiDialogView, APropertySheetDrawsItsShownPageInsideIt) {
  DialogTemplate page;
  page.id = 1500;
  page.caption_utf8 = "ページ";
  page.width_dlu = 160;
  page.height_dlu = 60;
  page.controls = {Control(ControlKind::kStatic, 1501, "サンプルメッセージ", RECT{4, 4, 120, 14})};
  PROPSHEETHEADER header;
  header.caption_cp932 = "sheet";
  header.answer_id = 4343;
  PROPSHEETPAGE p;
  p.template_indirect = &page;
  p.pfnDlgProc = LabelPageProc;
  header.pages = {p, p};
  int label_pixels = -1, tab_pixels = -1;
  SetDialogAnswerer([&](HWND sheet, int32_t) {
    DialogSnapshot snapshot;
    ASSERT_TRUE(SnapshotDialog(sheet, snapshot));
    OffscreenDialogView view(snapshot.width, snapshot.height);
    ASSERT_TRUE(view.Draw(sheet));
    for (const ControlSnapshot& c : snapshot.controls) {
      if (c.id == 1501) label_pixels = DarkPixels(view, c.rect);
      if (c.id == kPropertySheetTabId) {
        tab_pixels = DarkPixels(view, RECT{c.rect.left, c.rect.top, c.rect.right, c.rect.top + 18});
      }
    }
  });
  EXPECT_EQ(PropertySheet(header), 0);
  SetDialogAnswerer(nullptr);
  EXPECT_GT(label_pixels, 20);
  EXPECT_GT(tab_pixels, 20);
}

}  // namespace

namespace {

// The middle column of the slider knob's pixels (the knob is the one blue
// thing of a track bar), -1 when none is drawn.
int KnobColumn(const OffscreenDialogView& view, const RECT& r) {
  int64_t sum = 0, count = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const uint8_t* p =
          &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4];
      if (p[0] > p[2] + 60) {  // blue well above red
        sum += x;
        ++count;
      }
    }
  }
  return count == 0 ? -1 : static_cast<int>(sum / count);
}

// A reversed track bar counts its positions from the right end: a volume
// kept as 100 - position shows its knob at the right when it is 100.
TEST(UiDialogView, AReversedTrackBarShowsItsLowestPositionAtTheRightEnd) {
  DialogTemplate t;
  t.width_dlu = 160;
  t.height_dlu = 60;
  t.controls.push_back(Control(ControlKind::kTrackBar, 10, "", RECT{10, 10, 150, 26}));
  t.controls.push_back(Control(ControlKind::kTrackBar, 11, "", RECT{10, 34, 150, 50}));
  t.controls.back().reversed = true;
  const HWND dialog = CreateDialogIndirectParam(t, 0, QuietProc, 0);
  ASSERT_NE(dialog, 0u);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  OffscreenDialogView view(snapshot.width, snapshot.height);
  RECT plain{}, reversed{};
  for (const ControlSnapshot& c : snapshot.controls) (c.id == 10 ? plain : reversed) = c.rect;
  struct Case {
    int position;
    bool plain_left, reversed_left;  // the knob in the left half
  };
  for (const Case& c : {Case{0, true, false}, Case{100, false, true}, Case{20, true, false}}) {
    for (int32_t id : {10, 11}) SendDlgItemMessage(dialog, id, TBM_SETPOS, 1, c.position);
    ASSERT_TRUE(view.Draw(dialog));
    const int plain_knob = KnobColumn(view, plain), reversed_knob = KnobColumn(view, reversed);
    ASSERT_GE(plain_knob, 0);
    ASSERT_GE(reversed_knob, 0);
    const int middle = (plain.left + plain.right) / 2;
    EXPECT_EQ(plain_knob < middle, c.plain_left) << c.position;
    EXPECT_EQ(reversed_knob < middle, c.reversed_left) << c.position;
    // Mirrored about the middle.
    EXPECT_NEAR(plain_knob - plain.left, reversed.right - reversed_knob, 3) << c.position;
  }
  DestroyWindow(dialog);
}

}  // namespace

namespace {

// The box around the pixels of `now` that differ from `before`, leaving out
// the rectangle `skip`; empty when none differ.
RECT ChangedBox(const OffscreenDialogView& view, const std::vector<uint8_t>& before, const std::vector<uint8_t>& now,
                const RECT& skip) {
  RECT box{view.width(), view.height(), 0, 0};
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      if (x >= skip.left && x < skip.right && y >= skip.top && y < skip.bottom) continue;
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4;
      if (std::memcmp(&before[at], &now[at], 3) == 0) continue;
      box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

// The box around the dark (text) pixels inside `within`.
RECT InkBox(const OffscreenDialogView& view, const RECT& within) {
  RECT box{within.right, within.bottom, within.left, within.top};
  for (int y = within.top; y < within.bottom; ++y) {
    for (int x = within.left; x < within.right; ++x) {
      if (DarkPixels(view, RECT{x, y, x + 1, y + 1}) == 0) continue;
      box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

}  // namespace

// A group's caption wider than its frame (the dialog font runs wider than
// the one the templates were laid out for) is drawn whole inside the frame.
TEST(UiDialogView, AGroupCaptionWiderThanItsFrameStaysInsideIt) {
  DialogTemplate t;
  t.id = 903;
  t.caption_utf8 = "group";
  t.width_dlu = 260;
  t.height_dlu = 60;
  const RECT frame_dlu{7, 4, 253, 56};
  t.controls = {Control(ControlKind::kGroupBox, -1,
                        "再生するシステムボイス  （複数選択されている場合、ランダムで再生されます）", frame_dlu)};
  const HWND dialog = CreateDialogIndirectParam(t, 0, QuietProc, 0);
  ASSERT_NE(dialog, 0u);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  OffscreenDialogView view(snapshot.width, snapshot.height);
  ASSERT_TRUE(view.Draw(dialog));
  const RECT frame = DialogUnitsToPixels(frame_dlu);
  int32_t natural_width = 0, line = 0;
  MeasureDialogText(snapshot.controls[0].text_utf8, 0, &natural_width, &line);
  ASSERT_GT(natural_width, frame.width());  // the case in question
  EXPECT_GT(DarkPixels(view, RECT{frame.left, frame.top, frame.right, frame.top + line}), 400);
  EXPECT_EQ(DarkPixels(view, RECT{frame.right, frame.top, view.width(), frame.top + line}), 0);
  // The caption's last character, its closing bracket, is drawn.
  const RECT ink = InkBox(view, RECT{frame.left, frame.top, frame.right, frame.top + line});
  EXPECT_GT(ink.right, frame.right - 40);
  DestroyWindow(dialog);
}

// A tip keeps its text whole, with a margin inside its frame, also where
// it stands against the dialog's edge.
TEST(UiDialogView, ATipShowsItsTextWholeInsideItsFrame) {
  DialogTemplate t;
  t.id = 904;
  t.caption_utf8 = "tip";
  t.width_dlu = 200;
  t.height_dlu = 80;
  const RECT button_dlu{150, 60, 196, 76};
  t.controls = {Control(ControlKind::kPushButton, 1, "OK", button_dlu)};
  const HWND dialog = CreateDialogIndirectParam(t, 0, QuietProc, 0);
  ASSERT_NE(dialog, 0u);
  const HWND tip = CreateToolTip(dialog, TTS_NOPREFIX);
  SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 300);
  TOOLINFO info;
  info.uFlags = TTF_IDISHWND;
  info.hwnd = dialog;
  info.uId = GetDlgItem(dialog, 1);
  const std::string text = Utf8ToSjisLossy("画面演出の速度を標準にします。");
  info.lpszText = text.c_str();
  ASSERT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  OffscreenDialogView view(snapshot.width, snapshot.height);
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(view.Draw(dialog));
  const std::vector<uint8_t> without = view.pixels();
  const RECT button = DialogUnitsToPixels(button_dlu);
  view.SetPointer(button.right - 3, button.top + 3);
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(view.Draw(dialog));
  const RECT box = ChangedBox(view, without, view.pixels(), button);
  ASSERT_GT(box.width(), 100);
  const RECT ink = InkBox(view, box);
  ASSERT_GT(ink.width(), 100);
  EXPECT_GE(ink.left - box.left, 2);
  EXPECT_GE(ink.top - box.top, 2);
  EXPECT_GE(box.right - ink.right, 2);
  EXPECT_GE(box.bottom - ink.bottom, 2);
  DestroyWindow(dialog);
}

namespace {

// A box with `text`, drawn as the engine draws it.
std::vector<uint8_t> DrawnBox(const std::string& text) {
  MessageBoxRequest request;
  request.text_utf8 = text;
  request.caption_utf8 = "注意";
  const HWND dialog = CreateDialogIndirectParam(MessageBoxTemplate(request), 0, QuietProc, 0);
  DialogSnapshot snapshot;
  std::vector<uint8_t> pixels;
  if (dialog != 0 && SnapshotDialog(dialog, snapshot)) {
    OffscreenDialogView view(snapshot.width, snapshot.height);
    // The second frame: a window's first lays it out before it settles.
    if (view.Draw(dialog) && view.Draw(dialog)) pixels = view.pixels();
  }
  if (dialog != 0) DestroyWindow(dialog);
  return pixels;
}

}  // namespace

// A box shows its text in the letters it was given, not in what Shift-JIS
// keeps of them, and a backslash as a backslash: the Japanese face draws
// U+005C as the yen sign. A letter the face cannot draw shows as the geta
// mark, not as a '?' that would read as part of the name.
TEST(UiDialogView, ABoxDrawsEveryLetterOfItsTextAsGiven) {
  struct Case {
    const char* text;
    const char* other;
    bool drawn_alike;
  };
  const Case cases[] = {
      {"/home/josé/.local", "/home/jos?/.local", false},
      {"Maker\\Game", "Maker¥Game", false},
      {"Maker\\Game", "Maker?Game", false},
      {"森鷗外の家", "森?外の家", false},  // a kanji beyond the common ones
      {"Ελλάδα", "??????", false},
      {"Game😀", "Game?", false},
      {"Game😀", "Game〓", true},
      {"김민준", "〓〓〓", true},  // no Hangul in the face
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> drawn = DrawnBox(c.text);
    ASSERT_FALSE(drawn.empty()) << c.text;
    EXPECT_EQ(drawn == DrawnBox(c.other), c.drawn_alike) << c.text << " and " << c.other;
  }
}
