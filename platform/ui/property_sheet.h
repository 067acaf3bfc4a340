// The property sheet: a modal dialog of pages under a row of tabs, with OK,
// Cancel, Apply and (on request) Help. Each page is a dialog of its own with
// its own procedure, made when it is first shown and drawn inside the sheet.
//
// Pages hear of the sheet through WM_NOTIFY with a PSHNOTIFY and answer
// through DWLP_MSGRESULT:
//   shown             PSN_SETACTIVE
//   left (other tab)  PSN_KILLACTIVE       nonzero keeps the page
//   OK                PSN_KILLACTIVE on the current page, then PSN_APPLY
//                     (lParam 1) to every page made so far, in page order
//   Apply             the same with lParam 0; Apply is greyed until a page
//                     sends PSM_CHANGED
//   Cancel            PSN_QUERYCANCEL (nonzero keeps the sheet open), then
//                     PSN_RESET to every page made
//   Help              PSN_HELP to the current page
// A PSN_APPLY answered PSNRET_INVALID or PSNRET_INVALID_NOCHANGEPAGE stops
// the round: the sheet stays open (on that page for PSNRET_INVALID).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace pf {

inline constexpr uint32_t PSP_USETITLE = 0x0008;

struct PROPSHEETPAGE {
  uint32_t dwFlags = 0;
  int32_t template_id = 0;                            // a built-in dialog template
  const DialogTemplate* template_indirect = nullptr;  // or this one (copied)
  DLGPROC pfnDlgProc = nullptr;
  LPARAM lParam = 0;        // the page's WM_INITDIALOG gets a pointer to its own copy of this record
  std::string title_cp932;  // the tab's text with PSP_USETITLE; else the template's caption
};

struct PropertySheetPageRecord;
using HPROPSHEETPAGE = PropertySheetPageRecord*;
// A page for PSM_ADDPAGE; null when its template is not there. A sheet that
// takes the page frees it; one never added is freed by DestroyPropertySheetPage.
HPROPSHEETPAGE CreatePropertySheetPage(const PROPSHEETPAGE& page);
bool DestroyPropertySheetPage(HPROPSHEETPAGE page);

inline constexpr uint32_t PSH_NOAPPLYNOW = 0x0080;
inline constexpr uint32_t PSH_USECALLBACK = 0x0100;
inline constexpr uint32_t PSH_HASHELP = 0x0200;

// PSCB_PRECREATE: before the sheet is made, lParam the sheet's
// DialogTemplate* (which may be changed); PSCB_INITIALIZED: the sheet is made,
// no page yet.
inline constexpr UINT PSCB_INITIALIZED = 1;
inline constexpr UINT PSCB_PRECREATE = 2;
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETHEADER {
  uint32_t dwFlags = 0;
  HWND hwndParent = 0;
  std::string caption_cp932;
  std::vector<PROPSHEETPAGE> pages;
  uint32_t nStartPage = 0;
  PFNPROPSHEETCALLBACK pfnCallback = nullptr;  // with PSH_USECALLBACK
  // The number headless answers (QVR_DIALOG_ANSWER) know the sheet by.
  int32_t answer_id = 0;
};

// Runs the sheet on the calling thread until OK or Cancel: 1 when a round of
// OK or Apply went through, 0 when none did, -1 when the sheet could not be
// made (no page could be).
INT_PTR PropertySheet(const PROPSHEETHEADER& header);

// Messages to the sheet (a page finds it as its owner: GetWindowOwner).
#define PF_PROPERTY_SHEET_MESSAGES(X)                                                    \
  X(PSM_SETCURSEL, pf::UserMessageNumber(101))  /* wParam index (or lParam page) */      \
  X(PSM_REMOVEPAGE, pf::UserMessageNumber(102)) /* wParam index (or lParam page) */      \
  X(PSM_ADDPAGE, pf::UserMessageNumber(103))    /* lParam HPROPSHEETPAGE */              \
  X(PSM_CHANGED, pf::UserMessageNumber(104))    /* wParam the page's window */           \
  X(PSM_UNCHANGED, pf::UserMessageNumber(109))                                           \
  X(PSM_PRESSBUTTON, pf::UserMessageNumber(113)) /* wParam PSBTN_*; carried out later */ \
  X(PSM_GETTABCONTROL, pf::UserMessageNumber(116))                                       \
  X(PSM_GETCURRENTPAGEHWND, pf::UserMessageNumber(118))                                  \
  X(PSM_INDEXTOHWND, pf::UserMessageNumber(130)) /* 0 for a page not made yet */
PF_DEFINE_WINDOW_MESSAGES(kPropertySheetWindowMessages, PF_PROPERTY_SHEET_MESSAGES)
inline constexpr WPARAM PSBTN_OK = 3;
inline constexpr WPARAM PSBTN_APPLYNOW = 4;
inline constexpr WPARAM PSBTN_CANCEL = 5;
inline constexpr WPARAM PSBTN_HELP = 6;

// The sheet's own controls.
inline constexpr int32_t kPropertySheetTabId = 0x3020;
inline constexpr int32_t ID_APPLY_NOW = 0x3021;
inline constexpr int32_t IDHELP = 9;

inline constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
inline constexpr UINT PSN_HELP = PSN_FIRST - 5;
inline constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

struct PSHNOTIFY {
  NMHDR hdr;          // hwndFrom the sheet, idFrom 0
  LPARAM lParam = 0;  // PSN_APPLY: 1 for OK, 0 for Apply
};

}  // namespace pf
