/*
 * Runs the settings sheet from its opening to the applying of the settings. RunSettingsSheet keeps
 * a SheetContext on its stack and points g_sheet to it while PropertySheet runs, and PageProc
 * finds each page's model there by window. The sheet opens with the first page alone, whose
 * WM_INITDIALOG adds the others. A control's change goes into the page's model, PSN_KILLACTIVE
 * stores the model in the working settings, and PSN_APPLY applies those if something changed.
 */
#include "tools/settings_sheet_dialog.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "core/boot_checks.h"
#include "core/dialog_services.h"
#include "core/game_desktop_open.h"
#include "core/system_config.h"
#include "core/system_report.h"
#include "core/text_field.h"
#include "core/util_shell.h"
#include "core/util_window.h"
#include "platform/os/fs_path.h"
#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window.h"
#include "platform/ui/window_placement.h"
#include "tools/info_dialogs.h"
#include "tools/info_list.h"
#include "tools/settings_first_page.h"
#include "tools/settings_page_controls.h"
#include "tools/settings_page_previews.h"
#include "tools/settings_page_set.h"
#include "tools/settings_pages.h"
#include "tools/settings_sound_page.h"
#include "tools/settings_tooltips.h"

namespace qn {
namespace {

using namespace pf;

// One sheet at a time, on the user-interface thread.
struct SheetContext {
  qnSettingsPageSources sources;
  std::map<HWND, std::unique_ptr<qnSettingsPage>> pages;
  // Set by Changed, cleared when the settings are applied and before a sheet is created.
  bool changed = false;
  bool redrawing = false;  // the page writes its own controls: no edit of the player's
};
// Null whenever no sheet runs; PageProc then leaves every message alone.
SheetContext* g_sheet = nullptr;

qnSettings& Working() { return DialogState().working; }

// With no settings loaded this gives an empty record, so a page's Reset has something to read in
// either case.
const qnSettings& Loaded() {
  static const qnSettings kNone{};
  return g_loaded_settings ? *g_loaded_settings : kNone;
}

// Declared ahead because MakePage needs it, while PageProc itself reaches MakePage through
// BuildPageSet.
INT_PTR PageProc(HWND page, WindowMessage message, WPARAM wParam, LPARAM lParam);

HPROPSHEETPAGE MakePage(int32_t id) {
  PROPSHEETPAGE p;
  p.template_id = id;
  p.pfnDlgProc = PageProc;
  // Brings the dialog number to WM_INITDIALOG, where the model is made from it.
  p.lParam = id;
  return CreatePropertySheetPage(p);
}

// Every page after the first goes; those of the current type and switches come back.
void BuildPageSet(HWND sheet) {
  // Removing index 1 again and again works because the pages behind it move up: a sheet of 8 tabs
  // gets 7 removals and keeps index 0.
  const HWND tabs = static_cast<HWND>(SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
  // A sheet holds one page per tab: as many removals as tabs beyond the first.
  for (LRESULT count = SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0); count > 1; --count)
    SendMessage(sheet, PSM_REMOVEPAGE, 1, 0);
  // The set is read from the working settings, so a new type must be stored there before this
  // call.
  const std::vector<int32_t> set = SettingsPageSet(Working());
  for (size_t i = 1; i < set.size(); ++i)
    if (HPROPSHEETPAGE p = MakePage(set[i])) SendMessage(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(p));
}

void AddTooltips(HWND page) {
  const HWND tip = CreateToolTip(page, TTS_NOPREFIX);
  SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, kTooltipMaxWidth);
  DialogSnapshot snapshot;
  if (!SnapshotDialog(page, snapshot)) return;
  for (const ControlSnapshot& c : snapshot.controls) {
    std::string utf8;
    if (c.id < 0 || !FindControlTooltip(DialogTemplateId(page), c.id, utf8)) continue;
    const std::string text = Utf8ToSjisLossy(utf8);
    TOOLINFO info;
    // TTF_IDISHWND says that uId is the control's window. TTF_SUBCLASS lets the tooltip watch the
    // mouse itself, so PageProc relays no mouse messages.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = page;
    info.uId = GetDlgItem(page, c.id);
    info.lpszText = text.c_str();
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
  }
}

// While the page sets its own controls, their notifications are not the player's.
class OwnChanges {
 public:
  // The former value is kept because guards can nest: a handler under one guard may lead to a
  // Redraw with its own, and the inner one must not end the outer one's protection.
  OwnChanges() : was_(g_sheet->redrawing) { g_sheet->redrawing = true; }
  ~OwnChanges() { g_sheet->redrawing = was_; }

 private:
  bool was_;
};

void Redraw(HWND page, qnSettingsPage& model) {
  OwnChanges own;
  if (auto* first = dynamic_cast<qnFirstPageModel*>(&model)) {
    // A config_type other than 1 shows as the simple type, matching the test in SettingsPageSet.
    if (first->has_type_choice())
      CheckRadioButton(page, kIdTypeSimple, kIdTypeDetailed,
                       Working().config_type == 1 ? kIdTypeDetailed : kIdTypeSimple);
  } else {
    RedrawPageControls(page, model);
  }
}

void InitControls(HWND page, qnSettingsPage& model) {
  if (auto* first = dynamic_cast<qnFirstPageModel*>(&model))
    FillInfoList(page, kIdInfoList, first->has_type_choice() ? 220 : 180, first->rows());
  InitPageControls(page, model);
}

// "システム情報を info.txt に保存する": the report goes where the player says.
void SaveInfoFile(HWND page) {
  // The filter is a label and a pattern, each ended by a null, with one more null to close the
  // list. The nulls are appended singly because a literal converted as a C string would end at the
  // first.
  static const std::string filter = [] {
    std::string f = Utf8ToSjisLossy("テキストファイル(*.txt)");
    f += '\0';
    f += "*.txt";
    f += '\0';
    f += '\0';
    return f;
  }();
  // Holds the suggested name on the way in and the chosen path on the way out.
  char path[260] = "info.txt";
  if (ChooseSaveFileName(GetWindowOwner(page), filter.c_str(), Utf8ToSjisLossy("環境情報の保存先").c_str(), "txt",
                         path))
    WriteSystemInfoFile(path);
}

// A control of the page changed; true when the settings did.
bool Handle(HWND page, qnSettingsPage& model, int32_t id, UINT code, HWND control) {
  if (auto* first = dynamic_cast<qnFirstPageModel*>(&model)) {
    if (code == BN_CLICKED && id == kIdSaveInfo) {
      SaveInfoFile(page);
      return false;
    }
    if (code != BN_CLICKED || (id != kIdTypeSimple && id != kIdTypeDetailed)) return false;
    const int type = id == kIdTypeDetailed ? 1 : 0;
    // A click on the type already in force must not rebuild the tabs or mark the sheet as changed.
    if (Working().config_type == type) return false;
    // The type is stored at once, without waiting for PSN_KILLACTIVE, because BuildPageSet reads
    // it from the working settings.
    Working().config_type = type;
    first->set_type(type);
    BuildPageSet(GetWindowOwner(page));
    return true;
  }
  return HandlePageControl(page, model, id, code, control);
}

void Changed(HWND page) {
  g_sheet->changed = true;
  // PSM_CHANGED makes the sheet enable its Apply button.
  SendMessage(GetWindowOwner(page), PSM_CHANGED, page, 0);
}

// The manual, opened as the menu's "オンラインマニュアル" opens it, with its
// refusals and a missing opener told as there.
void OpenManual(HWND page) {
  // The box stands over the sheet, whose window the page's owner is.
  TellGameOpenOutcome(GetWindowOwner(page), OpenSubject::kManual, OpenGameManual(FieldText(Working().manual_path)));
}

LRESULT Notify(HWND page, qnSettingsPage& model, UINT code) {
  switch (code) {
    // The active page gets this before PSN_APPLY goes out, so its values are in the working
    // settings by the time they are applied.
    case PSN_KILLACTIVE: model.Store(Working()); return PSNRET_NOERROR;
    case PSN_APPLY:
      // PSN_APPLY reaches each page that has been created. The first to get it applies the
      // settings and clears the flag, so the others do not apply them again.
      if (g_sheet->changed) {
        ApplyDialogSettings();
        g_sheet->changed = false;
      }
      return PSNRET_NOERROR;
    case PSN_HELP: OpenManual(page); return 0;
    default: return 0;
  }
}

INT_PTR PageProc(HWND page, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (!g_sheet) return 0;
  const auto found = g_sheet->pages.find(page);
  qnSettingsPage* model = found == g_sheet->pages.end() ? nullptr : found->second.get();
  switch (message) {
    case WM_INITDIALOG: {
      const auto* record = reinterpret_cast<const PROPSHEETPAGE*>(lParam);
      auto made = MakeSettingsPage(static_cast<int32_t>(record->lParam), g_sheet->sources);
      if (!made) return 1;
      made->Load(Working());
      model = made.get();
      // The move hands over ownership but leaves the model where it is in memory, so the plain
      // pointer stays good.
      g_sheet->pages[page] = std::move(made);
      InitControls(page, *model);
      Redraw(page, *model);
      AddTooltips(page);
      if (dynamic_cast<qnFirstPageModel*>(model)) {
        // The sheet stands in the middle of the desktop, wherever the game's
        // window is.
        CentreOnDesktop(GetWindowOwner(page));
        // The other pages are added only here because the sheet's window must exist to take them.
        BuildPageSet(GetWindowOwner(page));
      }
      return 1;
    }
    case WM_DESTROY:
      // The window is the key of everything kept for the page, so its entries must go along with
      // it.
      ForgetPageControls(page);
      ForgetPagePreviews(page);
      g_sheet->pages.erase(page);
      return 0;
    case WM_TIMER: {
      // The tick sets the sample's text, which is no edit of the player's.
      OwnChanges own;
      TickPageTimer(page, static_cast<uintptr_t>(wParam));
      return 1;
    }
    case kMsgRedrawPage:
      if (model) Redraw(page, *model);
      return 1;
    case WM_DRAWITEM:
      return model && DrawPagePreview(page, *model, Working(), *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? 1
                                                                                                                 : 0;
    case WM_NOTIFY: {
      if (!model) return 0;
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.code == UDN_DELTAPOS) return 0;  // the buddy's EN_CHANGE follows
      // A dialog procedure's return value only says that the message was handled; the answer to
      // the notification itself goes through DWLP_MSGRESULT.
      SetWindowLongPtr(page, DWLP_MSGRESULT, Notify(page, *model, header.code));
      return 1;
    }
    case WM_COMMAND: {
      if (!model || g_sheet->redrawing) return 0;
      const int32_t id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if (id == kIdResetPage && code == BN_CLICKED) {
        // Reset goes back to the loaded settings, not to the working copy, which may already hold
        // changes.
        model->Reset(Loaded());
        Redraw(page, *model);
        Changed(page);
        return 1;
      }
      bool changed = false;
      {
        // Handlers write to controls, for instance when RedrawSound sets the volume edits. The
        // EN_CHANGE this sends would come in here again, and the guard has it dropped.
        OwnChanges own;
        changed = Handle(page, *model, id, code, 0);
      }
      if (changed) Changed(page);
      return 1;
    }
    case WM_HSCROLL:
      if (!model || g_sheet->redrawing) return 0;
      // The model takes the position when the drag or key press ends, not at each step on the way.
      if (LOWORD(wParam) == TB_ENDTRACK) {
        bool changed = false;
        {
          OwnChanges own;
          changed = Handle(page, *model, -1, 0, static_cast<HWND>(lParam));
        }
        if (changed) Changed(page);
      }
      return 1;
    default: return 0;
  }
}

int SheetCallback(HWND, UINT message, LPARAM) {
  if (message == PSCB_PRECREATE && g_sheet) g_sheet->changed = false;
  return 0;
}

}  // namespace

void RunSettingsSheet(qnApplication*, HWND owner) {
  SheetContext context;
  context.sources.faces = InstalledFontFaces;
  context.sources.info_rows = SystemInfoRows(GatherSystemInfoFacts());
  g_sheet = &context;
  PROPSHEETHEADER header;
  // The help button appears only when a manual was found.
  header.dwFlags = PSH_USECALLBACK | (Working().manual_found != 0 ? PSH_HASHELP : 0);
  header.hwndParent = owner;
  header.caption_cp932 = Utf8ToSjisLossy("ゲーム環境設定");
  header.pfnCallback = SheetCallback;
  header.answer_id = FirstSettingsPage(Working());
  PROPSHEETPAGE first;
  first.template_id = FirstSettingsPage(Working());
  first.pfnDlgProc = PageProc;
  first.lParam = first.template_id;
  header.pages.push_back(first);
  // PropertySheet returns once the sheet is closed, so the context on this stack outlives its
  // pages.
  PropertySheet(header);
  g_sheet = nullptr;
}

void RegisterSettingsDialogs() {
  // The present services are fetched first, so the entries not replaced here keep their values.
  qnDialogServices services = GetDialogServices();
  services.run_settings_sheet = RunSettingsSheet;
  services.show_version = ShowVersionDialog;
  services.show_system_info = ShowSystemInfoDialog;
  SetDialogServices(&services);
  SetScreenModeDialog(ShowScreenModeDialog);
}

}  // namespace qn
