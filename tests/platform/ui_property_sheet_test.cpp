// The property sheet driven through its pages' notifications: which page
// hears what, in which order, for tabs, OK, Apply, Cancel and Help.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window.h"

namespace ui_property_sheet_test {

using namespace pf;

// One entry for each thing a page hears, such as "p1 apply 1", in order of arrival. Tests empty it
// with Take between steps, so a check sees just the notes of its own step.
std::vector<std::string> g_notes;
std::map<int32_t, LRESULT> g_answer_kill;  // page template id -> PSN_KILLACTIVE answer
// Page template id -> PSN_APPLY answer; a page without an entry answers 0, which accepts.
std::map<int32_t, LRESULT> g_answer_apply;
// Given by whichever page is asked; nonzero keeps the sheet open.
LRESULT g_answer_query_cancel = 0;
HPROPSHEETPAGE g_page_to_add = nullptr;  // added (and page 3 removed) by page 1's init

// Template ids count from 1001, so 1003 is noted as "p3".
std::string Name(HWND page) { return "p" + std::to_string(DialogTemplateId(page) - 1000); }

INT_PTR PageProc(HWND page, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  const int32_t id = DialogTemplateId(page);
  switch (message) {
    case WM_INITDIALOG: {
      // A page's init message carries its own PROPSHEETPAGE. Header gives the pages 10, 11 and so
      // on in lParam, so "p2 init 11" shows that the second page got its own record.
      const auto* record = reinterpret_cast<const PROPSHEETPAGE*>(lParam);
      g_notes.push_back(Name(page) + " init " + std::to_string(record->lParam));
      // Changes the set of pages while the first one is still being made. Index 2 is the third
      // page; with it gone, the added page takes over that index.
      if (id == 1001 && g_page_to_add) {
        const HWND sheet = GetWindowOwner(page);
        SendMessage(sheet, PSM_REMOVEPAGE, 2, 0);
        SendMessage(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(g_page_to_add));
        // SetUp does not reset this, so it is cleared here to keep the handle from being added to
        // a second sheet.
        g_page_to_add = nullptr;
      }
      return 1;
    }
    case WM_NOTIFY: {
      const auto& n = *reinterpret_cast<const PSHNOTIFY*>(lParam);
      const std::map<UINT, std::string> names = {{PSN_SETACTIVE, "setactive"}, {PSN_KILLACTIVE, "killactive"},
                                                 {PSN_APPLY, "apply"},         {PSN_RESET, "reset"},
                                                 {PSN_HELP, "help"},           {PSN_QUERYCANCEL, "querycancel"}};
      // at() throws for a code that is not in the table, so an unexpected notification cannot pass
      // unnoticed.
      std::string note = Name(page) + " " + names.at(n.hdr.code);
      // The value tells OK from Apply: the notes read "apply 1" when the sheet is closing with OK
      // and "apply 0" for the Apply button.
      if (n.hdr.code == PSN_APPLY) note += " " + std::to_string(n.lParam);
      g_notes.push_back(note);
      LRESULT answer = 0;
      if (n.hdr.code == PSN_KILLACTIVE && g_answer_kill.count(id)) answer = g_answer_kill[id];
      if (n.hdr.code == PSN_APPLY && g_answer_apply.count(id)) answer = g_answer_apply[id];
      if (n.hdr.code == PSN_QUERYCANCEL) answer = g_answer_query_cancel;
      // A dialog procedure's return value only says that the message was handled; the answer
      // itself travels in DWLP_MSGRESULT. It is written even when it is 0, so that a refusal given
      // earlier is not read again.
      SetWindowLongPtr(page, DWLP_MSGRESULT, answer);
      return 1;
    }
    case WM_COMMAND:
      g_notes.push_back(Name(page) + " cmd " + std::to_string(LOWORD(wParam)));
      // Any change of a control is a change of the settings.
      SendMessage(GetWindowOwner(page), PSM_CHANGED, page, 0);
      return 1;
    default: return 0;
  }
}

DialogTemplate PageTemplate(int32_t id, const char* caption, int32_t width) {
  DialogTemplate t;
  t.id = id;
  t.caption_utf8 = caption;
  t.width_dlu = width;
  t.height_dlu = 60;
  ControlTemplate check;
  check.kind = ControlKind::kCheckBox;
  check.id = 100 + id;  // 1101, 1102, ...
  check.text_utf8 = "option";
  check.dlu = RECT{4, 4, 80, 14};
  t.controls.push_back(check);
  return t;
}

// Headers keep pointers to these entries, so they need to outlive every sheet made from them.
const DialogTemplate kPages[] = {PageTemplate(1001, "One", 120), PageTemplate(1002, "Two", 160),
                                 PageTemplate(1003, "Three", 100), PageTemplate(1004, "Four", 100)};

std::vector<std::string> g_callbacks;
// Called twice for a sheet. Before creation there is no window, so the handle is 0 and lParam
// points at the template, which may be changed in place. After creation the sheet is a real
// dialog, but no page is current yet.
int SheetCallback(HWND sheet, UINT message, LPARAM lParam) {
  if (message == PSCB_PRECREATE) {
    auto* t = reinterpret_cast<DialogTemplate*>(lParam);
    g_callbacks.push_back("precreate " + std::to_string(sheet) + " " + std::to_string(t->controls.size()));
    t->close_box = false;  // a change the sheet must keep
  } else {
    g_callbacks.push_back(std::string("initialized ") + (IsDialog(sheet) ? "sheet" : "none") + " " +
                          std::to_string(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
  }
  return 0;
}

// Takes at most four pages, the size of kPages.
PROPSHEETHEADER Header(size_t pages) {
  PROPSHEETHEADER h;
  h.caption_cp932 = "settings";
  // Handed to the dialog answerer as the id, where Run checks it.
  h.answer_id = 4242;
  for (size_t i = 0; i < pages; ++i) {
    PROPSHEETPAGE p;
    p.template_indirect = &kPages[i];
    p.pfnDlgProc = PageProc;
    p.lParam = static_cast<LPARAM>(10 + i);
    h.pages.push_back(p);
  }
  return h;
}

using K = DialogInput::Kind;
DialogInput Click(int32_t id) { return DialogInput{K::kClick, id, {}, 0}; }
// The index is the tab's position from 0, not the number in the page's name.
DialogInput Tab(int32_t index) { return DialogInput{K::kSelect, kPropertySheetTabId, {}, index}; }

class UiPropertySheet : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notes.clear();
    g_callbacks.clear();
    g_answer_kill.clear();
    g_answer_apply.clear();
    g_answer_query_cancel = 0;
  }
  // The answerer refers to Run's parameters, which are gone once Run returns, so it must not stay
  // installed for a later dialog.
  void TearDown() override { SetDialogAnswerer(nullptr); }

  // Runs the sheet with `player` answering it; the notes of each step.
  INT_PTR Run(const PROPSHEETHEADER& header, const std::function<void(HWND)>& player) {
    // The player runs inside the PropertySheet call below, while the sheet exists. Handles it is
    // given are useful only there, so tests copy out whatever they want to check afterwards.
    SetDialogAnswerer([&](HWND sheet, int32_t id) {
      EXPECT_EQ(id, 4242);
      player(sheet);
    });
    return PropertySheet(header);
  }
  static std::vector<std::string> Take() {
    std::vector<std::string> notes;
    notes.swap(g_notes);
    return notes;
  }
  using Notes = std::vector<std::string>;
};

TEST_F(UiPropertySheet, OkWithoutAChangeAppliesTheMadePagesOnly) {
  bool apply_enabled = true;
  const INT_PTR result = Run(Header(3), [&](HWND sheet) {
    EXPECT_EQ(Take(), (Notes{"p1 init 10", "p1 setactive"}));
    apply_enabled = IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW));
    EXPECT_TRUE(ApplyDialogInput(sheet, DialogInput{K::kEnter, 0, {}, 0}));
    // Enter works as OK. Pages two and three were never shown, so they were never made and hear
    // nothing.
    EXPECT_EQ(Take(), (Notes{"p1 killactive", "p1 apply 1"}));
  });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(apply_enabled);
}

TEST_F(UiPropertySheet, TabsApplyAndCancelNotifyInOrder) {
  const INT_PTR result = Run(Header(3), [&](HWND sheet) {
    Take();
    EXPECT_TRUE(ApplyDialogInput(sheet, Tab(1)));
    EXPECT_EQ(Take(), (Notes{"p1 killactive", "p2 init 11", "p2 setactive"}));
    // The hidden page's controls take no input; the shown page's do.
    EXPECT_FALSE(ApplyDialogInput(sheet, Click(1101)));
    EXPECT_TRUE(ApplyDialogInput(sheet, Click(1102)));
    EXPECT_EQ(Take(), (Notes{"p2 cmd 1102"}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    EXPECT_TRUE(ApplyDialogInput(sheet, Click(ID_APPLY_NOW)));
    // Only the page on show is asked to give up the focus, then the pages already made apply in
    // page order. That includes hidden page one, but not page three, which was never opened.
    EXPECT_EQ(Take(), (Notes{"p2 killactive", "p1 apply 0", "p2 apply 0"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    EXPECT_FALSE(ApplyDialogInput(sheet, Click(ID_APPLY_NOW)));  // greyed again
    EXPECT_TRUE(ApplyDialogInput(sheet, Tab(0)));
    EXPECT_EQ(Take(), (Notes{"p2 killactive", "p1 setactive"}));  // made once
    // Escape works as Cancel: the page on show may object, and then each page made so far is
    // reset.
    EXPECT_TRUE(ApplyDialogInput(sheet, DialogInput{K::kEscape, 0, {}, 0}));
    EXPECT_EQ(Take(), (Notes{"p1 querycancel", "p1 reset", "p2 reset"}));
  });
  // Cancel after Apply: what was applied stays applied.
  EXPECT_EQ(result, 1);
}

TEST_F(UiPropertySheet, PagesCanKeepTheFocusAndStopTheApply) {
  const INT_PTR result = Run(Header(2), [&](HWND sheet) {
    Take();
    const HWND first = static_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    g_answer_kill[1001] = 1;
    // The input itself is taken, hence true, but the refusal leaves both the page and the selected
    // tab where they were.
    EXPECT_TRUE(ApplyDialogInput(sheet, Tab(1)));
    EXPECT_EQ(Take(), (Notes{"p1 killactive"}));
    EXPECT_EQ(static_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), first);
    EXPECT_EQ(SendDlgItemMessage(sheet, kPropertySheetTabId, TCM_GETCURSEL, 0, 0), 0);
    g_answer_kill.clear();
    // Going to the second page and back makes it while ending on the first. Without this visit
    // page two would not exist, and the OK below would never ask it.
    EXPECT_EQ(SendMessage(sheet, PSM_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(sheet, PSM_SETCURSEL, 0, 0), 1);
    Take();
    // Page two finds fault with its data: the sheet stays, showing it.
    g_answer_apply[1002] = PSNRET_INVALID;
    EXPECT_TRUE(ApplyDialogInput(sheet, Click(IDOK)));
    // Page one has already accepted when page two refuses. The refusing page is then brought
    // forward with setactive, without a second killactive.
    EXPECT_EQ(Take(), (Notes{"p1 killactive", "p1 apply 1", "p2 apply 1", "p2 setactive"}));
    EXPECT_EQ(SendDlgItemMessage(sheet, kPropertySheetTabId, TCM_GETCURSEL, 0, 0), 1);
    g_answer_apply.clear();
    g_answer_query_cancel = 1;
    EXPECT_TRUE(ApplyDialogInput(sheet, Click(IDCANCEL)));
    EXPECT_EQ(Take(), (Notes{"p2 querycancel"}));  // still open
    g_answer_query_cancel = 0;
    EXPECT_TRUE(ApplyDialogInput(sheet, DialogInput{K::kClose, 0, {}, 0}));
    EXPECT_EQ(Take(), (Notes{"p2 querycancel", "p1 reset", "p2 reset"}));
  });
  // The one apply round was refused by page two, so cancelling afterwards reports that nothing was
  // applied.
  EXPECT_EQ(result, 0);
}

TEST_F(UiPropertySheet, TheFirstPageMayChangeThePagesAndTheCallbackSeesTheSheetMade) {
  PROPSHEETHEADER header = Header(3);
  header.dwFlags = PSH_USECALLBACK | PSH_HASHELP;
  header.pfnCallback = SheetCallback;
  PROPSHEETPAGE fourth;
  fourth.template_indirect = &kPages[3];
  fourth.pfnDlgProc = PageProc;
  // With this flag the tab shows the title given here, so "Extra" appears in place of the
  // template's caption "Four".
  fourth.dwFlags = PSP_USETITLE;
  fourth.title_cp932 = "Extra";
  g_page_to_add = CreatePropertySheetPage(fourth);
  ASSERT_NE(g_page_to_add, nullptr);
  DialogSnapshot snapshot;
  const INT_PTR result = Run(header, [&](HWND sheet) {
    EXPECT_EQ(Take(), (Notes{"p1 init 10", "p1 setactive"}));
    // Taken while page one is on show; the checks after the run count on its check box being in
    // the picture.
    ASSERT_TRUE(SnapshotDialog(sheet, snapshot));
    EXPECT_TRUE(ApplyDialogInput(sheet, Click(IDHELP)));
    EXPECT_EQ(Take(), (Notes{"p1 help"}));
    // Index 2 is now the added page. It has no window until its tab is first opened, so the handle
    // is 0 here and nonzero after the switch.
    EXPECT_EQ(SendMessage(sheet, PSM_INDEXTOHWND, 2, 0), 0);  // not made yet
    EXPECT_TRUE(ApplyDialogInput(sheet, Tab(2)));
    EXPECT_EQ(Take(), (Notes{"p1 killactive", "p4 init 0", "p4 setactive"}));
    EXPECT_NE(SendMessage(sheet, PSM_INDEXTOHWND, 2, 0), 0);
    // A page presses OK: the sheet carries it out once the page is done.
    EXPECT_EQ(SendMessage(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0), 1);
    // The button press is only queued, so no page hears of it until the loop below dispatches it.
    EXPECT_TRUE(Take().empty());
    MSG msg;
    // The count keeps the test from looping forever if messages kept coming.
    for (int i = 0; i < 10 && PeekMessage(msg, PM_REMOVE); ++i) DispatchMessage(msg);
    EXPECT_EQ(Take(), (Notes{"p4 killactive", "p1 apply 1", "p4 apply 1"}));
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(g_callbacks.size(), 2u);
  EXPECT_EQ(g_callbacks[0], "precreate 0 5");  // tabs, OK, Cancel, Apply, Help
  // The final 0 is the current page's handle: no page has been made when this call comes.
  EXPECT_EQ(g_callbacks[1], "initialized sheet 0");
  EXPECT_FALSE(snapshot.close_box);
  EXPECT_EQ(snapshot.caption_utf8, "settings");
  // The tabs, after page three went and page four came; the shown page's
  // controls are drawn in the sheet below the tabs.
  bool saw_tabs = false, saw_page_control = false;
  // The checks inside the loop would pass unnoticed if a control were missing, so the two flags
  // record that both were met.
  for (const ControlSnapshot& c : snapshot.controls) {
    if (c.id == kPropertySheetTabId) {
      saw_tabs = true;
      EXPECT_EQ(c.items_utf8, (std::vector<std::string>{"One", "Two", "Extra"}));
    }
    if (c.id == 1101) {
      saw_page_control = true;
      // The check box sits 4 dialog units from the top of its own page, so a larger value here
      // shows that it was moved down into the sheet.
      EXPECT_GT(c.rect.top, 20);
    }
    EXPECT_NE(c.id, 1102);  // a page never shown
  }
  EXPECT_TRUE(saw_tabs);
  EXPECT_TRUE(saw_page_control);
}

// The only page names a template that cannot be found, which leaves the sheet with no page to
// show. PropertySheet then returns -1, distinct from the 0 of a cancelled sheet, and making such a
// page alone gives null.
TEST_F(UiPropertySheet, ASheetWithoutPagesIsNotMade) {
  PROPSHEETHEADER header;
  PROPSHEETPAGE missing;
  missing.template_id = 999999;
  header.pages.push_back(missing);
  EXPECT_EQ(PropertySheet(header), -1);
  EXPECT_EQ(CreatePropertySheetPage(missing), nullptr);
  EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
}

}  // namespace ui_property_sheet_test
