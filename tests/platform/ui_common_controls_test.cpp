// The list view, up-down, IP address, tree, tab and tooltip controls driven
// as a player and a program would, without drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/ip_address.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window.h"

namespace ui_common_controls_test {

using namespace pf;

// What RecordingProc was sent, one text per message in order of arrival. It is a global because a
// dialog procedure is a plain function with no object to keep it in. SetUp clears it for each test
// and Run clears it before each step, so a comparison covers just what one action caused.
std::vector<std::string> g_notes;
// What the procedure answers to a notification code (0 for others), and a
// step it puts into UDN_DELTAPOS (0: leaves it).
UINT g_refuse_code = 0;
int32_t g_custom_step = 0;
// The marker is -3 because the values near it are in use: -1 is what a blank field reports, and 0
// is an override that a test sets.
int32_t g_ip_override = -3;  // -3: leaves IPN_FIELDCHANGED's value

// Turns a notification into one comparable line: control id, code, then the details of its kind.
// The code is printed as a signed number, so an expected text must be built with the same cast to
// int32_t. The casts to larger structures rely on NMHDR being their first member and on the code
// telling which structure was sent, so a new case must name the structure that belongs to its
// code.
std::string Describe(const NMHDR& n) {
  const std::string head = "notify " + std::to_string(n.idFrom) + " " + std::to_string(static_cast<int32_t>(n.code));
  switch (n.code) {
    case LVN_ITEMCHANGED: {
      const auto& v = reinterpret_cast<const NMLISTVIEW&>(n);
      return head + " row " + std::to_string(v.iItem) + " " + std::to_string(v.uOldState) + "->" +
             std::to_string(v.uNewState) + " data " + std::to_string(v.lParam);
    }
    case UDN_DELTAPOS: {
      const auto& v = reinterpret_cast<const NMUPDOWN&>(n);
      return head + " pos " + std::to_string(v.iPos) + " delta " + std::to_string(v.iDelta);
    }
    case IPN_FIELDCHANGED: {
      const auto& v = reinterpret_cast<const NMIPADDRESS&>(n);
      return head + " field " + std::to_string(v.iField) + " value " + std::to_string(v.iValue);
    }
    case TVN_SELCHANGING:
    case TVN_SELCHANGED:
    case TVN_ITEMEXPANDING:
    case TVN_ITEMEXPANDED: {
      const auto& v = reinterpret_cast<const NMTREEVIEW&>(n);
      return head + " action " + std::to_string(v.action) + " old " + std::to_string(v.itemOld.hItem) + " new " +
             std::to_string(v.itemNew.hItem) + " data " + std::to_string(v.itemNew.lParam);
    }
    default:
      if (n.code == NM_CLICK || n.code == NM_DBLCLK) {
        // List views say which row; trees do not.
        const auto& v = reinterpret_cast<const NMLISTVIEW&>(n);
        // The row is read just for control 60. For the tree the reference is bound but iItem is
        // left alone, since its click notification need not carry a structure that has one.
        return n.idFrom == 60 ? head + " row " + std::to_string(v.iItem) : head;
      }
      return head;
  }
}

// Records each notification before changing it, so a note shows what the control offered and not
// what the procedure made of it. With g_custom_step at -5 the note still reads "delta 1" while the
// position moves by -5.
INT_PTR RecordingProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      auto& n = *reinterpret_cast<NMHDR*>(lParam);
      g_notes.push_back(Describe(n));
      // Both overrides write into the sender's own structure, which is how the procedure hands the
      // control another step or field value.
      if (n.code == UDN_DELTAPOS && g_custom_step != 0) reinterpret_cast<NMUPDOWN&>(n).iDelta = g_custom_step;
      if (n.code == IPN_FIELDCHANGED && g_ip_override != -3) reinterpret_cast<NMIPADDRESS&>(n).iValue = g_ip_override;
      // The return value of a dialog procedure just says that the message was handled; the answer
      // for the control goes through DWLP_MSGRESULT. It is written for each notification, 0
      // included, so that one refusal does not carry over to the next notification.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, n.code == g_refuse_code ? 1 : 0);
      return 1;
    }
    case WM_COMMAND:
      g_notes.push_back("cmd " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      return 1;
    case WM_VSCROLL:
      // In a scroll message the low word is the scroll code and the high word the position, so
      // "vscroll 4 10" means code 4 at position 10.
      g_notes.push_back("vscroll " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      return 1;
    default: return 0;
  }
}

ControlTemplate Control(ControlKind kind, int32_t id, RECT dlu) {
  ControlTemplate c;
  c.kind = kind;
  c.id = id;
  c.dlu = dlu;
  return c;
}

// 60 list view (single selection), 70 edit + 71 up-down, 80 IP address,
// 90 tree, 95 tab.
DialogTemplate ControlsTemplate() {
  DialogTemplate t;
  t.id = 901;
  t.caption_utf8 = "controls";
  t.width_dlu = 300;
  t.height_dlu = 200;
  // The order matters. The edit field stands directly before the up-down: no message here sets a
  // buddy, yet the up-down test expects 70 to be the buddy of 71. The list view must stay first
  // because it is changed by index below.
  t.controls = {
      Control(ControlKind::kListView, 60, RECT{4, 4, 204, 60}),
      Control(ControlKind::kEdit, 70, RECT{4, 64, 44, 76}),
      Control(ControlKind::kUpDown, 71, RECT{44, 64, 52, 76}),
      Control(ControlKind::kIpAddress, 80, RECT{60, 64, 160, 76}),
      Control(ControlKind::kTreeView, 90, RECT{4, 80, 104, 180}),
      Control(ControlKind::kTab, 95, RECT{110, 80, 290, 180}),
  };
  // Without this a click would not have to clear the row selected before, and the list view test
  // expects exactly that "->0" note.
  t.controls[0].single_selection = true;
  return t;
}

// Gives each test a new dialog with the six controls, plus helpers that wrap the message
// structures. The globals are reset before the dialog is made, so that the procedure starts
// without an override or refusal left by an earlier test. If the dialog cannot be made, the fatal
// failure in SetUp keeps the test body from running.
class UiCommonControls : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notes.clear();
    g_refuse_code = 0;
    g_custom_step = 0;
    g_ip_override = -3;
    dialog_ = CreateDialogIndirectParam(ControlsTemplate(), 0, RecordingProc, 0);
    ASSERT_NE(dialog_, 0u);
  }
  void TearDown() override { DestroyWindow(dialog_); }

  LRESULT Send(int32_t id, WindowMessage message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessage(dialog_, id, message, wParam, lParam);
  }
  // The mask tells the control which members of the structure count. The const_cast is needed
  // because pszText is also the output buffer of the get messages and so is not const. A failed
  // ASSERT leaves just this helper; the calling test goes on.
  void AddColumn(int32_t index, const char* text, int32_t width) {
    LVCOLUMN column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>(text);
    column.cx = width;
    ASSERT_EQ(Send(60, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)), index);
  }
  // Returns the index the row got, or -1 when the control refuses it. The data value comes back in
  // the "data" part of the change notes, which ties a note to its row.
  LRESULT AddRow(int32_t at, const char* text, LPARAM data) {
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<char*>(text);
    item.lParam = data;
    return Send(60, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  // The row travels in wParam, so iItem and the mask are left alone; the structure just brings the
  // sub-item and the text.
  void SetCell(int32_t row, int32_t sub, const char* text) {
    LVITEM item;
    item.iSubItem = sub;
    item.pszText = const_cast<char*>(text);
    ASSERT_EQ(Send(60, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)), 1);
  }
  std::string Cell(int32_t row, int32_t sub) {
    // Zeroed first, so a cell without text, or a message that writes nothing, reads as an empty
    // string and not as leftover memory.
    char buffer[64] = {};
    LVITEM item;
    item.iSubItem = sub;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    Send(60, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }
  // Returns the new item's handle, or 0 when the parent does not exist. The position comes from
  // hInsertAfter, which takes an item or one of TVI_FIRST, TVI_LAST and TVI_SORT.
  HTREEITEM AddTreeItem(HTREEITEM parent, HTREEITEM after, const char* text, LPARAM data) {
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.lParam = data;
    return static_cast<HTREEITEM>(Send(90, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
  }

  // One player action with its full expected effect. "accepted" says whether the control could
  // take the input at all, not whether anything changed: a step that the procedure refuses is
  // still accepted, and its notes end at the question.
  struct Step {
    DialogInput input;
    bool accepted;
    std::vector<std::string> notes;
  };
  // Applies the steps in turn to the same dialog, so each one starts from the state the earlier
  // ones left, and reordering them changes the expected notes. The whole list is compared: a
  // missing, extra or swapped note fails. The checks do not stop the loop, and the step number
  // tells which one differed.
  void Run(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      g_notes.clear();
      EXPECT_EQ(ApplyDialogInput(dialog_, steps[i].input), steps[i].accepted) << "step " << i;
      EXPECT_EQ(g_notes, steps[i].notes) << "step " << i;
    }
  }

  HWND dialog_ = 0;
};

using K = DialogInput::Kind;
// A clicked row gains both state bits at once, so the notes show them as one combined number.
const std::string kSelected = std::to_string(LVIS_SELECTED | LVIS_FOCUSED);

TEST_F(UiCommonControls, ListViewClicksSelectOneRowAndTellOfEachChange) {
  AddColumn(0, "name", 70);
  AddColumn(1, "value", 80);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(AddRow(i, ("row" + std::to_string(i)).c_str(), 100 + i), i);
  const std::string changed = "notify 60 " + std::to_string(static_cast<int32_t>(LVN_ITEMCHANGED));
  const std::string click = "notify 60 " + std::to_string(static_cast<int32_t>(NM_CLICK));
  const std::string dblclk = "notify 60 " + std::to_string(static_cast<int32_t>(NM_DBLCLK));
  // Rows count from 0, so with three rows 3 and -1 name none and are refused without a note. kSpin
  // belongs to the up-down and is refused here as well. When a selection moves, the change notes
  // come first and the click note last.
  Run({
      {{K::kSelect, 60, {}, 1}, true, {changed + " row 1 0->" + kSelected + " data 101", click + " row 1"}},
      // The row that loses the selection is told first.
      {{K::kSelect, 60, {}, 2},
       true,
       {changed + " row 1 " + kSelected + "->0 data 101", changed + " row 2 0->" + kSelected + " data 102",
        click + " row 2"}},
      // A click on the selected row changes nothing but is still a click.
      {{K::kDoubleClick, 60, {}, 2}, true, {dblclk + " row 2"}},
      {{K::kSelect, 60, {}, 3}, false, {}},
      {{K::kSelect, 60, {}, -1}, false, {}},
      {{K::kSpin, 60, {}, 1}, false, {}},
  });
  // Starting at -1 searches from the first row. Row 2 is still the selected one, so the refused
  // inputs before this left the selection alone.
  EXPECT_EQ(Send(60, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  EXPECT_EQ(Send(60, LVM_GETSELECTEDCOUNT, 0, 0), 1);
}

TEST_F(UiCommonControls, ListViewRowsAreFoundUpdatedAndHitByPosition) {
  AddColumn(0, "var", 70);
  AddColumn(1, "value", 80);
  // A row updated by finding its text: the second update finds the row the
  // first one made instead of adding another.
  for (const char* value : {"1", "2"}) {
    LVFINDINFO find;
    find.flags = LVFI_STRING;
    find.psz = "V001";
    LRESULT row = Send(60, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find));
    // In the first pass nothing matches, so row 0 is made with "1" in its second cell. In the
    // second pass "V001" finds "v001", since the search ignores case, and the cell becomes "2".
    // The row count is therefore 1 afterwards.
    if (row < 0) row = AddRow(0, "v001", 1);
    SetCell(static_cast<int32_t>(row), 1, value);
  }
  EXPECT_EQ(Send(60, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(Cell(0, 1), "2");
  ASSERT_EQ(AddRow(1, "v002", 2), 1);
  ASSERT_EQ(AddRow(0, "first", 0), 0);  // put before the others
  // Putting "first" at 0 pushed the others down: the rows are now "first", "v001" and "v002", with
  // data 0, 1 and 2. The searches below count on this order.
  EXPECT_EQ(Cell(1, 0), "v001");
  EXPECT_EQ(Cell(2, 5), "");  // a sub-item never set
  LVFINDINFO by_data;
  by_data.flags = LVFI_PARAM;
  by_data.lParam = 2;
  EXPECT_EQ(Send(60, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&by_data)), 2);
  LVFINDINFO partial;
  partial.flags = LVFI_PARTIAL | LVFI_STRING;
  partial.psz = "v00";
  // The search begins after the row given in wParam. Row 1, "v001", also starts with "v00" but is
  // passed over, so the answer is row 2.
  EXPECT_EQ(Send(60, LVM_FINDITEM, 1, reinterpret_cast<LPARAM>(&partial)), 2);  // after row 1
  partial.psz = "none";
  EXPECT_EQ(Send(60, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&partial)), -1);
  // A sub-item cannot make a row.
  LVITEM sub;
  sub.iItem = 0;
  sub.iSubItem = 1;
  EXPECT_EQ(Send(60, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&sub)), -1);

  // Hit tests count rows from the header's foot and columns by width.
  struct Hit {
    POINT pt;
    LRESULT row;
    int32_t sub;
  };
  // The columns are 70 and 80 wide, so x = 75 lies in the second one. With three rows, an offset
  // of one row height below the header is the first pixel of row 1, two row heights and 3 is
  // inside row 2, and three row heights is the first pixel below the rows.
  const Hit hits[] = {
      {{5, kListViewHeaderHeight - 1}, -1, 0},  // the header
      {{5, kListViewHeaderHeight}, 0, 0},
      {{75, kListViewHeaderHeight + kListViewRowHeight}, 1, 1},
      {{5, kListViewHeaderHeight + 2 * kListViewRowHeight + 3}, 2, 0},
      {{5, kListViewHeaderHeight + 3 * kListViewRowHeight}, -1, 0},  // under the last row
      {{-1, kListViewHeaderHeight}, -1, 0},
  };
  for (const Hit& h : hits) {
    LVHITTESTINFO info;
    info.pt = h.pt;
    EXPECT_EQ(Send(60, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), h.row) << h.pt.x << "," << h.pt.y;
    EXPECT_EQ(info.iItem, h.row);
    // On a miss just the row is checked; the 0 in the table's last column is then a filler.
    if (h.row >= 0) {
      EXPECT_EQ(info.iSubItem, h.sub);
    }
  }
  // Scrolled down a row, the first row under the header is row 1.
  for (int i = 0; i < 20; ++i) AddRow(3 + i, "more", 0);
  // LVM_SCROLL takes its distance in pixels, so one row height moves the view by one row. There
  // are 3 + 20 = 23 rows now, more than the view can hold, or there would be nothing to scroll.
  EXPECT_EQ(Send(60, LVM_SCROLL, 0, kListViewRowHeight), 1);
  EXPECT_EQ(Send(60, LVM_GETTOPINDEX, 0, 0), 1);
  LVHITTESTINFO info;
  info.pt = POINT{5, kListViewHeaderHeight};
  EXPECT_EQ(Send(60, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 1);
  // A distance far too large is still accepted and is held to the end of the list.
  EXPECT_TRUE(ApplyDialogInput(dialog_, DialogInput{K::kScroll, 60, {}, 1000}));
  const LRESULT last_top = Send(60, LVM_GETTOPINDEX, 0, 0);
  EXPECT_GT(last_top, 1);
  EXPECT_LT(last_top, 23);  // the last rows fill the view: never scrolled past
  EXPECT_EQ(Send(60, LVM_ENSUREVISIBLE, 0, 0), 1);
  EXPECT_EQ(Send(60, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(Send(60, LVM_DELETEITEM, 0, 0), 1);
  EXPECT_EQ(Cell(0, 0), "v001");
  EXPECT_EQ(Send(60, LVM_DELETEALLITEMS, 0, 0), 1);
  EXPECT_EQ(Send(60, LVM_GETITEMCOUNT, 0, 0), 0);
  // Deleting the rows leaves the columns and their widths in place.
  EXPECT_EQ(Send(60, LVM_GETCOLUMNWIDTH, 1, 0), 80);
}

TEST_F(UiCommonControls, UpDownStepsWithinItsRangeAndWritesItsBuddy) {
  // The buddy has to be in place before the position is set: from here on the test reads the
  // position through the text of the edit field.
  EXPECT_EQ(static_cast<HWND>(Send(71, UDM_GETBUDDY, 0, 0)), GetDlgItem(dialog_, 70));
  Send(71, UDM_SETRANGE, 0, MAKELPARAM(10, 0));  // upper 10, lower 0
  // Cleared after the range is set, so that just the effect of UDM_SETPOS is compared.
  g_notes.clear();
  Send(71, UDM_SETPOS, 0, 9);
  // The buddy tells its dialog of its new text.
  EXPECT_EQ(g_notes, std::vector<std::string>{"cmd 70 " + std::to_string(EN_CHANGE)});
  EXPECT_EQ(GetDlgItemText(dialog_, 70), "9");
  const std::string delta = "notify 71 " + std::to_string(static_cast<int32_t>(UDN_DELTAPOS));
  const std::string en_change = "cmd 70 " + std::to_string(EN_CHANGE);
  // A step runs in a fixed order: the procedure is asked first with the old position, then the
  // buddy gets its text, then two scroll messages carry the new position. A step is 1 or -1; 2 is
  // refused. At the top, 10 + 1 is held to 10, and the buddy and the scroll messages still follow.
  Run({
      {{K::kSpin, 71, {}, 1}, true, {delta + " pos 9 delta 1", en_change, "vscroll 4 10", "vscroll 8 10"}},
      // At the top end the step is offered and the position stays.
      {{K::kSpin, 71, {}, 1}, true, {delta + " pos 10 delta 1", en_change, "vscroll 4 10", "vscroll 8 10"}},
      {{K::kSpin, 71, {}, -1}, true, {delta + " pos 10 delta -1", en_change, "vscroll 4 9", "vscroll 8 9"}},
      {{K::kSpin, 71, {}, 2}, false, {}},
  });
  // The procedure's own step, and a refused step.
  g_custom_step = -5;
  // The offered step of 1 is recorded, then replaced by -5: 9 - 5 = 4.
  Run({{{K::kSpin, 71, {}, 1}, true, {delta + " pos 9 delta 1", en_change, "vscroll 4 4", "vscroll 8 4"}}});
  g_custom_step = 0;
  g_refuse_code = UDN_DELTAPOS;
  // A refusal ends the step right after the question: no new buddy text and no scroll message. The
  // input still counts as accepted.
  Run({{{K::kSpin, 71, {}, 1}, true, {delta + " pos 4 delta 1"}}});
  EXPECT_EQ(GetDlgItemText(dialog_, 70), "4");
  g_refuse_code = 0;
  // What the player typed into the buddy is the position; text that is no
  // number in range is an error, and the last good position stays.
  SetDlgItemText(dialog_, 70, "7");
  // UDM_GETPOS packs two answers: the position in the low word and an error flag in the high word.
  // "7" gives 7 with flag 0, while "x1" below gives the old 7 with flag 1.
  EXPECT_EQ(Send(71, UDM_GETPOS, 0, 0), MAKELPARAM(7, 0));
  SetDlgItemText(dialog_, 70, "x1");
  EXPECT_EQ(Send(71, UDM_GETPOS, 0, 0), MAKELPARAM(7, 1));
  SetDlgItemText(dialog_, 70, "11");
  bool error = false;
  // The 32-bit form has no room for a flag in its result, so it reports the error through the
  // pointer. The text "11" is a number but lies above the upper end of 10, so 7 stays.
  EXPECT_EQ(Send(71, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 7);
  EXPECT_TRUE(error);
  // An upper end below the lower one: the up arrow counts down.
  Send(71, UDM_SETRANGE32, 5, 1);
  Send(71, UDM_SETPOS32, 0, 3);
  // UDM_SETRANGE32 takes the lower end first, so the range is lower 5, upper 1. Up means towards
  // the upper end: the step offered is -1, and 3 becomes 2.
  Run({{{K::kSpin, 71, {}, 1}, true, {delta + " pos 3 delta -1", en_change, "vscroll 4 2", "vscroll 8 2"}}});
  // The position is held between the two ends whichever is larger, so 99 becomes 5, the lower end.
  Send(71, UDM_SETPOS32, 0, 99);
  EXPECT_EQ(GetDlgItemText(dialog_, 70), "5");
}

TEST_F(UiCommonControls, IpAddressFieldsAreOneAddressAndKeepTheirRange) {
  EXPECT_EQ(Send(80, IPM_ISBLANK, 0, 0), 1);
  EXPECT_EQ(GetDlgItemText(dialog_, 80), "...");
  Send(80, IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(192, 168, 0, 1)));
  EXPECT_EQ(GetDlgItemText(dialog_, 80), "192.168.0.1");
  uint32_t address = 0;
  // The result counts the fields that are filled, and the address comes back through the pointer
  // with the first field in the highest byte: 192, 168, 0, 1 is 0xC0A80001.
  EXPECT_EQ(Send(80, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)), 4);
  EXPECT_EQ(address, 0xC0A80001u);
  EXPECT_EQ(FIRST_IPADDRESS(address), 192);
  EXPECT_EQ(FOURTH_IPADDRESS(address), 1);

  const std::string changed = "notify 80 " + std::to_string(static_cast<int32_t>(IPN_FIELDCHANGED));
  const std::string en_change = "cmd 80 " + std::to_string(EN_CHANGE);
  // In a kField input the value is the field's index, 0 to 3, and the text is what is typed. The
  // notification goes out before the range is applied, so the procedure sees 300 although the
  // field ends up at 255. A blank field is reported as -1.
  Run({
      {{K::kField, 80, "10", 3}, true, {changed + " field 3 value 10", en_change}},
      {{K::kField, 80, "300", 0}, true, {changed + " field 0 value 300", en_change}},      // held to 255
      {{K::kField, 80, "1a2b3c4", 1}, true, {changed + " field 1 value 123", en_change}},  // digits only, three
      {{K::kField, 80, "", 2}, true, {changed + " field 2 value -1", en_change}},          // blank
      {{K::kField, 80, "1", 4}, false, {}},
      {{K::kSelect, 80, {}, 0}, false, {}},
  });
  EXPECT_EQ(GetDlgItemText(dialog_, 80), "255.123..10");
  // Field 2 is blank, so just three fields count, and the blank one enters the address as 0.
  EXPECT_EQ(Send(80, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)), 3);
  EXPECT_EQ(address, MAKEIPADDRESS(255, 123, 0, 10));
  // A field's range holds typed values and the procedure's own.
  EXPECT_EQ(Send(80, IPM_SETRANGE, 0, MAKEIPRANGE(1, 223)), 1);
  // A new range is applied at once to what the field holds: 255 drops to 223. The blank field
  // stays blank.
  EXPECT_EQ(GetDlgItemText(dialog_, 80), "223.123..10");
  EXPECT_EQ(Send(80, IPM_SETRANGE, 1, MAKEIPRANGE(9, 3)), 0);  // low above high
  g_ip_override = 0;
  // The typed 50 is reported, the procedure puts 0 in its place, and the range 1 to 223 lifts that
  // to 1. The range is therefore applied after the procedure's answer.
  Run({{{K::kField, 80, "50", 0}, true, {changed + " field 0 value 50", en_change}}});
  EXPECT_EQ(GetDlgItemText(dialog_, 80), "1.123..10");
  // Text set by a program is read as an address, or refused whole.
  struct Text {
    const char* text;
    bool taken;
    const char* shown;
  };
  // The rows build on each other, as a refused text must leave the address of the row before. A
  // part above 255 is refused here, whereas a typed one is held to the limit. Blank parts are
  // allowed, and in "0.1..2" the first field's range turns 0 into 1.
  const Text texts[] = {{"10.0.0.7", true, "10.0.0.7"},   {"10.0.0", false, "10.0.0.7"},
                        {"1.2.3.256", false, "10.0.0.7"}, {"1.2.3.4.5", false, "10.0.0.7"},
                        {"0.1..2", true, "1.1..2"},       {"a.1.2.3", false, "1.1..2"}};
  for (const Text& t : texts) {
    EXPECT_EQ(Send(80, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.text)), t.taken ? 1 : 0) << t.text;
    EXPECT_EQ(GetDlgItemText(dialog_, 80), t.shown) << t.text;
  }
  Send(80, IPM_CLEARADDRESS, 0, 0);
  EXPECT_EQ(Send(80, IPM_ISBLANK, 0, 0), 1);
  // A whole address typed at once (a headless answer) is four fields typed.
  g_ip_override = -3;
  // The range 1 to 223 set earlier is lifted again, so that the first field takes 0 to 255 as the
  // others do.
  Send(80, IPM_SETRANGE, 0, MAKEIPRANGE(0, 255));
  // The text is checked as a whole before a field is touched: the three refused forms leave no
  // note, and the address typed first is still there at the end.
  Run({
      {{K::kType, 80, "127.0.0.1", 0},
       true,
       {changed + " field 0 value 127", en_change, changed + " field 1 value 0", en_change,
        changed + " field 2 value 0", en_change, changed + " field 3 value 1", en_change}},
      {{K::kType, 80, "1.2.3", 0}, false, {}},
      {{K::kType, 80, "1.2.3.x", 0}, false, {}},
      {{K::kType, 80, "1.2.3.4.5", 0}, false, {}},
  });
  EXPECT_EQ(GetDlgItemText(dialog_, 80), "127.0.0.1");
}

TEST_F(UiCommonControls, TreeItemsInsertExpandAndSelectWithNotifications) {
  // The insertion order differs from the final one on purpose: "vars" is added second but goes
  // first, and "b" is added before "a" but sorts after it. The checks below would fail if items
  // just kept their order of arrival.
  const HTREEITEM scenes = AddTreeItem(TVI_ROOT, TVI_LAST, "scenes", 1);
  const HTREEITEM vars = AddTreeItem(TVI_ROOT, TVI_FIRST, "vars", 2);
  const HTREEITEM b = AddTreeItem(scenes, TVI_SORT, "b", 11);
  const HTREEITEM a = AddTreeItem(scenes, TVI_SORT, "a", 10);
  ASSERT_NE(scenes, 0);
  ASSERT_NE(a, 0);
  EXPECT_EQ(AddTreeItem(12345, TVI_LAST, "orphan", 0), 0);  // no such parent
  EXPECT_EQ(Send(90, TVM_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_ROOT, 0), vars);
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_NEXT, vars), scenes);
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_CHILD, scenes), a);  // sorted
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_PREVIOUS, b), a);
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_PARENT, b), scenes);

  const auto code = [](UINT c) { return "notify 90 " + std::to_string(static_cast<int32_t>(c)); };
  // Handles are known only at run time, so the expected notes are put together from the returned
  // values.
  const std::string s = std::to_string(scenes), sa = std::to_string(a), sv = std::to_string(vars);
  // The item's handle travels in the input's value. In the expansion notes action 2 is opening and
  // 1 is closing. Item "a" can be selected only once "scenes" is open, so the expand step has to
  // come before it. A double-click selects the item first and then reports NM_DBLCLK.
  Run({
      // A child of a collapsed item cannot be clicked.
      {{K::kSelect, 90, {}, static_cast<int32_t>(a)}, false, {}},
      {{K::kExpand, 90, {}, static_cast<int32_t>(vars)}, false, {}},  // nothing to expand
      {{K::kExpand, 90, {}, static_cast<int32_t>(scenes)},
       true,
       {code(TVN_ITEMEXPANDING) + " action 2 old 0 new " + s + " data 1",
        code(TVN_ITEMEXPANDED) + " action 2 old 0 new " + s + " data 1"}},
      {{K::kSelect, 90, {}, static_cast<int32_t>(a)},
       true,
       {code(TVN_SELCHANGING) + " action 1 old 0 new " + sa + " data 10",
        code(TVN_SELCHANGED) + " action 1 old 0 new " + sa + " data 10"}},
      {{K::kDoubleClick, 90, {}, static_cast<int32_t>(vars)},
       true,
       {code(TVN_SELCHANGING) + " action 1 old " + sa + " new " + sv + " data 2",
        code(TVN_SELCHANGED) + " action 1 old " + sa + " new " + sv + " data 2", code(NM_DBLCLK)}},
      {{K::kSelect, 90, {}, 999}, false, {}},
  });
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_CARET, 0), vars);
  // Refused changes keep the selection and the expansion.
  g_refuse_code = TVN_SELCHANGING;
  // As with a refused step of the up-down, the input is accepted but just the question is noted;
  // TVN_SELCHANGED does not follow.
  Run({{{K::kSelect, 90, {}, static_cast<int32_t>(b)},
        true,
        {code(TVN_SELCHANGING) + " action 1 old " + sv + " new " + std::to_string(b) + " data 11"}}});
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_CARET, 0), vars);
  g_refuse_code = TVN_ITEMEXPANDING;
  // kExpand toggles: "scenes" is already open, so this asks to close it, which is action 1. The
  // refusal leaves it open, as the state read below confirms.
  Run({{{K::kExpand, 90, {}, static_cast<int32_t>(scenes)},
        true,
        {code(TVN_ITEMEXPANDING) + " action 1 old 0 new " + s + " data 1"}}});
  TVITEM item;
  item.mask = TVIF_STATE | TVIF_TEXT;
  item.hItem = scenes;
  // The mask limits which state bits come back, so the exact comparison with TVIS_EXPANDED is not
  // disturbed by other bits.
  item.stateMask = TVIS_EXPANDED;
  char text[16] = {};
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  ASSERT_EQ(Send(90, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_EQ(item.state, TVIS_EXPANDED);
  EXPECT_STREQ(text, "scenes");
  // Deleting an item takes its children and a selection among them.
  Send(90, TVM_SELECTITEM, TVGN_CARET, b);
  EXPECT_EQ(Send(90, TVM_DELETEITEM, 0, scenes), 1);
  EXPECT_EQ(Send(90, TVM_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(Send(90, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  EXPECT_EQ(Send(90, TVM_SELECTITEM, TVGN_CARET, b), 0);  // gone
  // Selecting by program opens the way to the item.
  const HTREEITEM deep = AddTreeItem(AddTreeItem(vars, TVI_LAST, "x", 0), TVI_LAST, "y", 0);
  // The item "y" lies below "x", which lies below "vars", and both parents are still closed.
  // g_refuse_code still names TVN_ITEMEXPANDING here, so the way has to open without the
  // procedure's consent.
  EXPECT_EQ(Send(90, TVM_SELECTITEM, TVGN_CARET, deep), 1);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog_, snapshot));
  for (const ControlSnapshot& c : snapshot.controls) {
    if (c.id != 90) continue;
    // The rows run from top to bottom through the opened items: "vars" at depth 0, "x" at 1 and
    // "y" at 2.
    ASSERT_EQ(c.rows.size(), 3u);
    EXPECT_EQ(c.rows[2].cells_utf8[0], "y");
    EXPECT_EQ(c.rows[2].depth, 2);
    EXPECT_TRUE(c.rows[2].selected);
  }
}

TEST_F(UiCommonControls, TabsChangeOnAClickUnlessTheProcedureKeepsTheOldOne) {
  for (const char* name : {"one", "two", "three"}) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(name);
    // An index past the end appends, so 99 keeps the tabs in the order of the loop.
    Send(95, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(Send(95, TCM_GETITEMCOUNT, 0, 0), 3);
  // Nobody selected a tab; the first one inserted is selected by itself.
  EXPECT_EQ(Send(95, TCM_GETCURSEL, 0, 0), 0);
  const std::string changing = "notify 95 " + std::to_string(static_cast<int32_t>(TCN_SELCHANGING));
  const std::string change = "notify 95 " + std::to_string(static_cast<int32_t>(TCN_SELCHANGE));
  Run({
      {{K::kSelect, 95, {}, 2}, true, {changing, change}},
      {{K::kSelect, 95, {}, 2}, true, {}},  // already there
      {{K::kSelect, 95, {}, 3}, false, {}},
  });
  g_refuse_code = TCN_SELCHANGING;
  Run({{{K::kSelect, 95, {}, 0}, true, {changing}}});
  EXPECT_EQ(Send(95, TCM_GETCURSEL, 0, 0), 2);
  // Removing a tab before the selected one keeps the same tab selected.
  EXPECT_EQ(Send(95, TCM_DELETEITEM, 0, 0), 1);
  // "three" moved from index 2 to 1 when the first tab went, and the selection moved with it. The
  // text read below proves that it is the same tab.
  EXPECT_EQ(Send(95, TCM_GETCURSEL, 0, 0), 1);
  char text[8] = {};
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  EXPECT_EQ(Send(95, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_STREQ(text, "three");
}

TEST_F(UiCommonControls, TooltipsAttachTextToControls) {
  const HWND tip = CreateToolTip(dialog_, WS_POPUP | TTS_NOPREFIX);
  ASSERT_NE(tip, 0u);
  EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 300), 0);
  // Gives a control's tip as "text/width", the way a drawing program would get it, or "none" when
  // the snapshot lacks the control. The check inside is an EXPECT because gtest's ASSERT macros
  // return without a value and do not compile in a function that returns one.
  auto tip_of = [&](int32_t id) {
    DialogSnapshot snapshot;
    EXPECT_TRUE(SnapshotDialog(dialog_, snapshot));
    for (const ControlSnapshot& c : snapshot.controls) {
      if (c.id == id) return c.tip_utf8 + "/" + std::to_string(c.tip_width);
    }
    return std::string("none");
  };
  TOOLINFO info;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = dialog_;
  // With TTF_IDISHWND the id is the control's window handle and not its number in the dialog.
  // Without that flag, or with a handle of no control, the tool is refused, as the two copies
  // below show.
  info.uId = GetDlgItem(dialog_, 70);
  // The text goes in as Shift-JIS bytes and comes out of the snapshot as UTF-8.
  info.lpszText = "\x89\xb9\x97\xca";  // "音量"
  EXPECT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(tip_of(70), "音量/300");
  EXPECT_EQ(tip_of(80), "/0");
  // Only controls are tools.
  TOOLINFO by_rect = info;
  by_rect.uFlags = 0;
  EXPECT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&by_rect)), 0);
  TOOLINFO no_control = info;
  no_control.uId = 0xFFFFFF;
  EXPECT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&no_control)), 0);
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  info.lpszText = "new";
  EXPECT_EQ(SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(tip_of(70), "new/300");
  SendMessage(tip, TTM_ACTIVATE, 0, 0);
  // Switching the tooltip off hides the text but keeps the tool. It is switched on again before
  // the tool is deleted, so the empty text after that comes from the deletion.
  EXPECT_EQ(tip_of(70), "/300");
  SendMessage(tip, TTM_ACTIVATE, 1, 0);
  SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(tip_of(70), "/300");
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  // A destroyed tooltip takes its tips with it.
  EXPECT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
  DestroyWindow(tip);
  // Just the text before the slash is checked; the width left behind is not part of the rule.
  EXPECT_EQ(tip_of(70).substr(0, 1), "/");
  EXPECT_EQ(CreateToolTip(0, 0), 0u);
}

}  // namespace ui_common_controls_test
