// The property sheet: a dialog of its own (tabs, OK, Cancel, Apply, Help)
// whose procedure makes, shows and notifies the pages.
#include "platform/ui/property_sheet.h"

#include <algorithm>
#include <memory>
#include <set>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/message.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window.h"

namespace pf {

// What an HPROPSHEETPAGE points to. The page's procedure is given the address of `page` in
// WM_INITDIALOG, so a record must not move in memory; the sheet therefore keeps records by
// unique_ptr and moves only the pointers.
struct PropertySheetPageRecord {
  PROPSHEETPAGE page;
  DialogTemplate dialog_template;
  std::string title_cp932;
  HWND hwnd = 0;  // made when first shown
};

namespace {

// The sheet's layout in dialog units: tabs across the top, the pages under
// them, the buttons in a row below.
constexpr int32_t kMargin = 4;
constexpr int32_t kTabHeight = 14;
constexpr int32_t kPageLeft = 7;
// 4 + 14 + 3 = 21: pages begin three units below the tabs.
constexpr int32_t kPageTop = kMargin + kTabHeight + 3;
constexpr int32_t kButtonWidth = 50;
constexpr int32_t kButtonHeight = 14;

// The state of one running sheet. It lives on the stack of PropertySheet and is reached from the
// window through GWLP_USERDATA. Tab i must stand for pages[i], so a change to one goes with the
// same change to the other.
struct Sheet {
  const PROPSHEETHEADER* header = nullptr;
  std::vector<std::unique_ptr<PropertySheetPageRecord>> pages;
  // Pages removed while the sheet runs: freed with it, since a page's
  // procedure may still be running when it is removed.
  std::vector<std::unique_ptr<PropertySheetPageRecord>> removed;
  HWND hwnd = 0;
  // Index into pages of the page on show, -1 while there is none. It has to be moved along when an
  // earlier page is removed.
  int32_t current = -1;
  // Windows reported by PSM_CHANGED and not yet withdrawn or applied; Apply is greyed again once
  // the set is empty.
  std::set<HWND> changed;
  // Set by the first round that goes through and never cleared, so a Cancel after an Apply still
  // makes the sheet return 1.
  bool applied = false;
  POINT page_origin;
};

Sheet* SheetOf(HWND hwnd) { return reinterpret_cast<Sheet*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)); }

LRESULT NotifyPage(Sheet& s, HWND page, UINT code, LPARAM lParam) {
  // No page counts as consent: 0 is also the answer that lets a page be left or the sheet be
  // cancelled.
  if (page == 0) return 0;
  PSHNOTIFY n;
  n.hdr.hwndFrom = s.hwnd;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  return SendMessage(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n.hdr));
}

// Compares pointers only. Callers use it after running a page's procedure, which may have removed
// or shifted pages; -1 means the record is no longer in the sheet.
int32_t IndexOf(const Sheet& s, const PropertySheetPageRecord* record) {
  for (size_t i = 0; i < s.pages.size(); ++i) {
    if (s.pages[i].get() == record) return static_cast<int32_t>(i);
  }
  return -1;
}

HWND CurrentPage(const Sheet& s) {
  return s.current >= 0 && static_cast<size_t>(s.current) < s.pages.size()
             ? s.pages[static_cast<size_t>(s.current)]->hwnd
             : 0;
}

void AddTab(Sheet& s, const PropertySheetPageRecord& record, size_t at) {
  TCITEM item;
  item.mask = TCIF_TEXT;
  // pszText wants a writable buffer, so the title is copied; the copy need only last until the
  // send returns.
  std::string text = record.title_cp932;
  item.pszText = text.data();
  SendDlgItemMessage(s.hwnd, kPropertySheetTabId, TCM_INSERTITEM, at, reinterpret_cast<LPARAM>(&item));
}

// Shows page `index`, making it first if need be; false when it cannot be.
bool ShowPage(Sheet& s, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= s.pages.size()) return false;
  PropertySheetPageRecord* record = s.pages[static_cast<size_t>(index)].get();
  // Taken before the new page is made, because that runs the page's procedure, which can change
  // the list and the current index. The old page is hidden only once the new one exists, so a
  // failure leaves it on show.
  const HWND previous = CurrentPage(s);
  if (record->hwnd == 0) {
    const HWND page = ui_detail::MakeDialog(record->dialog_template, s.hwnd, record->page.pfnDlgProc,
                                            reinterpret_cast<LPARAM>(&record->page), false, s.hwnd, s.page_origin);
    if (page == 0) return false;
    record->hwnd = page;
    // Its first message may have removed the page itself.
    if (IndexOf(s, record) < 0) {
      DestroyWindow(page);
      return false;
    }
  }
  if (previous != 0 && previous != record->hwnd && IsWindow(previous)) ShowWindow(previous, SW_HIDE);
  // Looked up again instead of using `index`, which is out of date if the page's first message
  // added or removed pages ahead of it.
  s.current = IndexOf(s, record);
  SendDlgItemMessage(s.hwnd, kPropertySheetTabId, TCM_SETCURSEL, static_cast<WPARAM>(s.current), 0);
  ShowWindow(record->hwnd, SW_SHOW);
  NotifyPage(s, record->hwnd, PSN_SETACTIVE, 0);
  return true;
}

// The current page agrees to be left.
bool LeaveCurrent(Sheet& s) { return NotifyPage(s, CurrentPage(s), PSN_KILLACTIVE, 0) == 0; }

void SetApplyEnabled(Sheet& s, bool enabled) {
  // A sheet with PSH_NOAPPLYNOW has no such button, and then nothing happens.
  if (const HWND apply = GetDlgItem(s.hwnd, ID_APPLY_NOW)) EnableWindow(apply, enabled);
}

// One round of OK (ok) or Apply; false when a page stopped it.
bool ApplyAll(Sheet& s, bool ok) {
  if (!LeaveCurrent(s)) return false;
  // Handlers may add or remove pages during the round, so it walks a snapshot. The raw pointers
  // stay valid because RemovePage moves records to `removed` instead of freeing them.
  std::vector<PropertySheetPageRecord*> made;
  for (const auto& p : s.pages) {
    if (p->hwnd != 0) made.push_back(p.get());
  }
  for (PropertySheetPageRecord* record : made) {
    if (IndexOf(s, record) < 0 || !IsWindow(record->hwnd)) continue;
    const LRESULT r = NotifyPage(s, record->hwnd, PSN_APPLY, ok ? 1 : 0);
    // Pages ahead of the refusing one have already applied. With pages 0, 1 and 2 made and page 1
    // refusing, 0 has applied, 1 is brought up, 2 is not asked, and `applied` and the Apply button
    // stay as they were.
    if (r == PSNRET_INVALID) {
      ShowPage(s, IndexOf(s, record));
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  s.applied = true;
  s.changed.clear();
  SetApplyEnabled(s, false);
  return true;
}

void RemovePage(Sheet& s, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= s.pages.size()) return;
  std::unique_ptr<PropertySheetPageRecord> record = std::move(s.pages[static_cast<size_t>(index)]);
  s.pages.erase(s.pages.begin() + index);
  SendDlgItemMessage(s.hwnd, kPropertySheetTabId, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
  // Decided before the index shifts. With page 2 current, removing page 0 makes the current index
  // 1 and the same page stays on show.
  const bool was_current = index == s.current;
  if (index < s.current) --s.current;
  if (record->hwnd != 0 && IsWindow(record->hwnd)) {
    s.changed.erase(record->hwnd);
    DestroyWindow(record->hwnd);
  }
  s.removed.push_back(std::move(record));
  if (was_current) {
    // The old index would now name the page that slid into the gap, so it is cleared before
    // ShowPage looks for a page to hide. Removing the last of three pages shows index min(2, 1) =
    // 1; removing the only page gives -1, which ShowPage refuses.
    s.current = -1;
    ShowPage(s, std::min<int32_t>(index, static_cast<int32_t>(s.pages.size()) - 1));
  }
}

// A page handle in lParam wins over the index in wParam. The result may be -1 or out of range, so
// callers check it against the list.
int32_t PageIndex(const Sheet& s, WPARAM wParam, LPARAM lParam) {
  if (lParam != 0) return IndexOf(s, reinterpret_cast<const PropertySheetPageRecord*>(lParam));
  return static_cast<int32_t>(static_cast<intptr_t>(wParam));
}

// Returns 1 for a message it handled and 0 otherwise, except for the PSM_ queries, whose return
// value is the answer itself.
INT_PTR SheetProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Sheet& s = *reinterpret_cast<Sheet*>(lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
    s.hwnd = hwnd;
    for (size_t i = 0; i < s.pages.size(); ++i) AddTab(s, *s.pages[i], i);
    if ((s.header->dwFlags & PSH_USECALLBACK) && s.header->pfnCallback) {
      s.header->pfnCallback(hwnd, PSCB_INITIALIZED, 0);
    }
    // A start page past the end becomes the last: 9 with three pages gives 2. If that page cannot
    // be made the first is tried, and if that fails too the sheet ends with -1.
    const int32_t start =
        std::min<int32_t>(static_cast<int32_t>(s.header->nStartPage), static_cast<int32_t>(s.pages.size()) - 1);
    if (!ShowPage(s, std::max(0, start)) && !ShowPage(s, 0)) EndDialog(hwnd, -1);
    return 1;
  }
  Sheet* sheet = SheetOf(hwnd);
  // Messages that arrive before WM_INITDIALOG has stored the pointer find no sheet.
  if (!sheet) return 0;
  Sheet& s = *sheet;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return 0;
      switch (LOWORD(wParam)) {
        case IDOK:
          if (ApplyAll(s, true)) EndDialog(hwnd, 1);
          return 1;
        case IDCANCEL:
          if (NotifyPage(s, CurrentPage(s), PSN_QUERYCANCEL, 0) != 0) return 1;
          for (const auto& p : s.pages) {
            if (p->hwnd != 0) NotifyPage(s, p->hwnd, PSN_RESET, 0);
          }
          EndDialog(hwnd, s.applied ? 1 : 0);
          return 1;
        case ID_APPLY_NOW: ApplyAll(s, false); return 1;
        case IDHELP: NotifyPage(s, CurrentPage(s), PSN_HELP, 0); return 1;
        default: return 0;
      }
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lParam);
      if (!n || static_cast<int32_t>(n->idFrom) != kPropertySheetTabId) return 0;
      if (n->code == TCN_SELCHANGING) {
        // The verdict travels in DWLP_MSGRESULT, where nonzero forbids the change of tab; the
        // return value only says that the message was handled.
        SetWindowLongPtr(hwnd, DWLP_MSGRESULT, LeaveCurrent(s) ? 0 : 1);
        return 1;
      }
      if (n->code == TCN_SELCHANGE) {
        // The tab control has already moved its selection and the old page has agreed in
        // TCN_SELCHANGING, so only the page is left to change. If it cannot be shown, the
        // selection is put back to the current page.
        const auto index = static_cast<int32_t>(SendDlgItemMessage(hwnd, kPropertySheetTabId, TCM_GETCURSEL, 0, 0));
        if (!ShowPage(s, index)) {
          SendDlgItemMessage(hwnd, kPropertySheetTabId, TCM_SETCURSEL, static_cast<WPARAM>(s.current), 0);
        }
        return 1;
      }
      return 0;
    }
    case PSM_ADDPAGE: {
      auto* record = reinterpret_cast<PropertySheetPageRecord*>(lParam);
      // A record already in the sheet is refused, since two unique_ptrs would free it twice. On 1
      // the sheet owns the page; on 0 the caller still does.
      if (!record || IndexOf(s, record) >= 0) return 0;
      s.pages.emplace_back(record);
      AddTab(s, *record, s.pages.size() - 1);
      return 1;
    }
    case PSM_REMOVEPAGE: RemovePage(s, PageIndex(s, wParam, lParam)); return 1;
    case PSM_SETCURSEL: {
      const int32_t index = PageIndex(s, wParam, lParam);
      // The index is checked first, so a request that cannot succeed does not send PSN_KILLACTIVE
      // to the current page.
      if (index < 0 || static_cast<size_t>(index) >= s.pages.size() || !LeaveCurrent(s)) return 0;
      return ShowPage(s, index) ? 1 : 0;
    }
    case PSM_CHANGED:
      s.changed.insert(static_cast<HWND>(wParam));
      SetApplyEnabled(s, true);
      return 1;
    case PSM_UNCHANGED:
      s.changed.erase(static_cast<HWND>(wParam));
      // If two pages have changes and one withdraws, the other is still in the set and Apply stays
      // enabled.
      if (s.changed.empty()) SetApplyEnabled(s, false);
      return 1;
    case PSM_PRESSBUTTON: {
      int32_t id = 0;
      if (wParam == PSBTN_OK) id = IDOK;
      if (wParam == PSBTN_CANCEL) id = IDCANCEL;
      if (wParam == PSBTN_APPLYNOW) id = ID_APPLY_NOW;
      if (wParam == PSBTN_HELP) id = IDHELP;
      if (id == 0) return 0;
      // Carried out by the sheet's loop, after the page's handler returns.
      PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(id, static_cast<int>(BN_CLICKED)),
                  static_cast<LPARAM>(GetDlgItem(hwnd, id)));
      return 1;
    }
    case PSM_GETTABCONTROL: return static_cast<INT_PTR>(GetDlgItem(hwnd, kPropertySheetTabId));
    case PSM_GETCURRENTPAGEHWND: return static_cast<INT_PTR>(CurrentPage(s));
    case PSM_INDEXTOHWND: return wParam < s.pages.size() ? static_cast<INT_PTR>(s.pages[wParam]->hwnd) : 0;
    default: return 0;
  }
}

ControlTemplate SheetControl(ControlKind kind, int32_t id, const char* text, RECT dlu) {
  ControlTemplate c;
  c.kind = kind;
  c.id = id;
  c.text_utf8 = text;
  c.dlu = dlu;
  return c;
}

// Sized for the widest and the tallest of the starting pages. With pages of 200 by 100 units and
// three buttons, the width is max(214, 166) = 214, the buttons start at 21 + 100 + 6 = 127, and
// the height is 127 + 14 + 4 = 145.
DialogTemplate SheetTemplate(const PROPSHEETHEADER& header, const Sheet& s) {
  int32_t page_width = 0, page_height = 0;
  for (const auto& p : s.pages) {
    page_width = std::max(page_width, p->dialog_template.width_dlu);
    page_height = std::max(page_height, p->dialog_template.height_dlu);
  }
  std::vector<std::pair<int32_t, const char*>> buttons = {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}};
  if (!(header.dwFlags & PSH_NOAPPLYNOW)) buttons.emplace_back(ID_APPLY_NOW, "適用");
  if (header.dwFlags & PSH_HASHELP) buttons.emplace_back(IDHELP, "ヘルプ");
  const int32_t buttons_width = static_cast<int32_t>(buttons.size()) * (kButtonWidth + kMargin);
  DialogTemplate t;
  t.id = header.answer_id;
  t.caption_utf8 = SjisToUtf8Lossy(header.caption_cp932);
  t.width_dlu = std::max(kPageLeft * 2 + page_width, buttons_width + kMargin);
  const int32_t buttons_top = kPageTop + page_height + 6;
  t.height_dlu = buttons_top + kButtonHeight + kMargin;
  t.controls.push_back(SheetControl(ControlKind::kTab, kPropertySheetTabId, "",
                                    RECT{kMargin, kMargin, t.width_dlu - kMargin, buttons_top - 3}));
  // buttons_width counts a margin after each button, so the row ends one margin short of the right
  // edge: at width 214 three buttons start at 52, 106 and 160, and the last ends at 210.
  int32_t x = t.width_dlu - buttons_width;
  for (const auto& [id, text] : buttons) {
    ControlTemplate b = SheetControl(id == IDOK ? ControlKind::kDefaultButton : ControlKind::kPushButton, id, text,
                                     RECT{x, buttons_top, x + kButtonWidth, buttons_top + kButtonHeight});
    b.disabled = id == ID_APPLY_NOW;  // until a page tells of a change
    t.controls.push_back(std::move(b));
    x += kButtonWidth + kMargin;
  }
  return t;
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPage(const PROPSHEETPAGE& page) {
  // The caller's own template wins over the numbered one. It is copied into the record, so it need
  // not outlive this call.
  const DialogTemplate* t = page.template_indirect ? page.template_indirect : FindDialogTemplate(page.template_id);
  if (!t) return nullptr;
  auto* record = new PropertySheetPageRecord;
  record->page = page;
  record->page.template_indirect = nullptr;  // the copy below is used
  record->dialog_template = *t;
  // Tab titles are kept in CP932, so a caption taken from the template is converted from UTF-8.
  record->title_cp932 = (page.dwFlags & PSP_USETITLE) ? page.title_cp932 : Utf8ToSjisLossy(t->caption_utf8);
  return record;
}

// Only for a page no sheet has taken: a sheet frees its own records, and deleting one here as well
// would free it twice.
bool DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return false;
  delete page;
  return true;
}

INT_PTR PropertySheet(const PROPSHEETHEADER& header) {
  Sheet s;
  // Header and sheet are held by plain pointer, which works because the dialog is modal and ends
  // before this function returns.
  s.header = &header;
  for (const PROPSHEETPAGE& page : header.pages) {
    // A page whose template is not found is left out and the later ones move up, so nStartPage
    // counts among the pages that remain.
    if (HPROPSHEETPAGE record = CreatePropertySheetPage(page)) s.pages.emplace_back(record);
  }
  if (s.pages.empty()) return -1;
  DialogTemplate t = SheetTemplate(header, s);
  if ((header.dwFlags & PSH_USECALLBACK) && header.pfnCallback) {
    header.pfnCallback(0, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&t));
  }
  // Only the corner matters; the rectangle is just the form the conversion takes.
  const RECT origin = DialogUnitsToPixels(RECT{kPageLeft, kPageTop, 0, 0});
  s.page_origin = POINT{origin.left, origin.top};
  return DialogBoxIndirectParam(t, header.hwndParent, SheetProc, reinterpret_cast<LPARAM>(&s));
}

}  // namespace pf
