/*
 * Runs three modal dialogs, each with a procedure that sets it up on WM_INITDIALOG and ends it on
 * a command. The version dialog also takes over its banner control: a click there travels as a
 * posted message from the control to the dialog, and from the dialog to its owner. The banner's
 * state is one global, taken when the dialog starts and released before it ends. The screen-mode
 * question gives its answer as the dialog's result, and a headless run gets the window answer
 * without a dialog.
 */
#include "tools/info_dialogs.h"

#include <cstdio>
#include <string>

#include "core/boot_checks.h"
#include "core/private_messages.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "core/util_version.h"
#include "platform/os/console_note.h"
#include "platform/os/fs_info.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless_options.h"
#include "platform/ui/message.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window.h"
#include "platform/ui/window_placement.h"
#include "tools/banner_picture.h"
#include "tools/info_list.h"
#include "tools/system_info_rows.h"

namespace qn {
namespace {

using namespace pf;

inline constexpr int32_t kIdTitle = 1001;
inline constexpr int32_t kIdSystemVersion = 1002;
inline constexpr int32_t kIdBanner = 1004;
inline constexpr int32_t kIdWebAddress = 1005;
inline constexpr int32_t kIdLegal = 1006;
inline constexpr int32_t kIdDirectX = 1007;
inline constexpr int32_t kIdVideoName = 1038;
inline constexpr int32_t kIdDriverVersion = 1039;
inline constexpr int32_t kIdInfoList = 1133;

template <typename... Args>
std::string FormatDialogText(const char* format, Args... args) {
  // Longer text is cut to 599 bytes and the NUL.
  char text[600];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

// Settings and device caps are tested on their own: where one is absent, its controls keep the
// text they have. The fields are copied into strings because %s needs a text with a NUL at its
// end.
void FillVersion(HWND dialog) {
  if (const qnSettings* s = g_settings)
    SetDlgItemText(dialog, kIdTitle,
                   FormatDialogText("%s   Ver %d.%d", std::string(FieldText(s->app_title)).c_str(), s->version_major,
                                    s->version_minor));
  qnVersionInfo version;
  ReadFileVersionInfo(Utf8ToSjisLossy(GetProgramPath()).c_str(), &version);
  SetDlgItemText(
      dialog, kIdSystemVersion,
      FormatDialogText("%s version %s", std::string(FieldText(version.texts[qnVersionInfo::kOriginalFilename])).c_str(),
                       std::string(FieldText(version.texts[qnVersionInfo::kFileVersion])).c_str()));
  SetDlgItemText(dialog, kIdLegal, std::string(FieldText(version.texts[qnVersionInfo::kLegalCopyright])));
  char dx[128] = {};
  // Without the system information object the version counts as 0, which shows as not installed.
  const uint32_t dx_version = qnSysInfo::Instance() ? qnSysInfo::Instance()->GetDirectXVersion(dx) : 0;
  SetDlgItemText(dialog, kIdDirectX,
                 dx_version != 0 ? FormatDialogText("DirectX %s Installed", std::string(FieldText(dx)).c_str())
                                 : std::string("DirectX Not Installed"));
  if (const qnDXCaps* caps = qnDXCaps::Instance()) {
    const qnD3DAdapterIdentifier8 id = caps->identifier();
    SetDlgItemText(dialog, kIdVideoName,
                   FormatDialogText("%s  %s", std::string(FieldText(id.Driver)).c_str(),
                                    std::string(FieldText(id.Description)).c_str()));
    SetDlgItemText(dialog, kIdDriverVersion,
                   Utf8ToSjisLossy(DriverVersionText(id.DriverVersionHighPart, id.DriverVersionLowPart)));
  }
  if (const qnSettings* s = g_settings) SetDlgItemText(dialog, kIdWebAddress, std::string(FieldText(s->web_url)));
}

// The version dialog is modal and one at a time: its banner and the banner's
// own window procedure, which a click passes over.
struct VersionBanner {
  qnBannerPicture picture;
  WNDPROC control_procedure = nullptr;
  HWND control = 0;
};
VersionBanner g_banner;

LRESULT BannerProc(HWND control, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    // Posted, not sent, so this procedure has returned before the dialog puts the control's own
    // one back.
    PostMessage(GetWindowOwner(control), kMsgOpenWebPage, 0, 0);
    return 0;
  }
  return CallWindowProc(g_banner.control_procedure, control, message, wParam, lParam);
}

void TakeBanner(HWND dialog) {
  // Starting from an empty state drops whatever an earlier dialog left.
  g_banner = VersionBanner{};
  // The load's result is not tested here: WM_DRAWITEM looks at the picture's width instead.
  if (const qnSettings* s = g_settings) LoadBannerPicture(FieldText(s->app_banner), g_banner.picture);
  g_banner.control = GetDlgItem(dialog, kIdBanner);
  if (g_banner.control == 0) return;
  // The call returns the procedure it replaces, to which BannerProc hands every message but the
  // click.
  g_banner.control_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(g_banner.control, GWLP_WNDPROC, reinterpret_cast<LPARAM>(&BannerProc)));
  SetControlPointer(g_banner.control, PointerShape::kHand);
}

// The banner's own procedure comes back and the picture goes.
void ReleaseBanner() {
  // There is nothing to put back when the dialog had no banner control or the control is already
  // gone.
  if (g_banner.control_procedure && IsWindow(g_banner.control))
    SetWindowLongPtr(g_banner.control, GWLP_WNDPROC, reinterpret_cast<LPARAM>(g_banner.control_procedure));
  // The width is 0 from here on, so a late WM_DRAWITEM draws nothing.
  g_banner = VersionBanner{};
}

INT_PTR VersionProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      FillVersion(dialog);
      TakeBanner(dialog);
      return 1;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Other owner-drawn controls, and a banner without a picture, are reported as not handled.
      if (static_cast<int32_t>(item.CtlID) != kIdBanner || g_banner.picture.width == 0) return 0;
      // At its own size from the corner, as a picture control shows a bitmap.
      item.drawing->Picture(RECT{0, 0, g_banner.picture.width, g_banner.picture.height}, g_banner.picture.width,
                            g_banner.picture.height, g_banner.picture.bgra);
      return 1;
    }
    case kMsgOpenWebPage:
      // The banner was clicked: the owner opens the page.
      ReleaseBanner();
      PostMessage(GetWindowOwner(dialog), kMsgOpenWebPage, 0, 0);
      // The owner's message is already in its queue when the dialog ends.
      EndDialog(dialog, IDOK);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Released while the control still exists, so that its own procedure is back before the
        // window is destroyed.
        ReleaseBanner();
        EndDialog(dialog, LOWORD(wParam));
      }
      return 1;
    default: return 0;
  }
}

INT_PTR SystemInfoProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM) {
  switch (message) {
    // The rows are gathered once, when the dialog opens; 180 is the width of the value column.
    case WM_INITDIALOG: FillInfoList(dialog, kIdInfoList, 180, SystemInfoRows(GatherSystemInfoFacts())); return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return 1;
    default: return 0;
  }
}

INT_PTR ScreenModeProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Asked before the game's window exists: it stands in the middle of the desktop.
    CentreOnDesktop(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t id = LOWORD(wParam);
  // The button's id is itself the answer, so these two constants must stay the ids of the dialog's
  // buttons.
  if (id == kScreenModeFullScreen || id == kScreenModeWindow) EndDialog(dialog, id);
  // A player who closes the question (its close box, Escape) gets the
  // window: full screen is a choice the player must make, and the menu
  // offers it any time.
  if (id == IDCANCEL) EndDialog(dialog, kScreenModeWindow);
  return 1;
}

}  // namespace

// Returns when the dialog has closed. The owner must handle kMsgOpenWebPage, since a click on the
// banner ends there.
void ShowVersionDialog(qnApplication*, HWND owner) { DialogBoxParam(kDialogVersion, owner, VersionProc, 0); }

void ShowSystemInfoDialog(qnApplication*, HWND owner) { DialogBoxParam(kDialogSystemInfo, owner, SystemInfoProc, 0); }

// Takes the flag from the process's own options and leaves the rest to the overload.
int ShowScreenModeDialog() { return ShowScreenModeDialog(ProcessHeadlessOptions().headless); }

int ShowScreenModeDialog(bool headless) {
  if (headless) {
    pf::ConsoleNote("dialog %d \"画面モードを選択してください\" -> %d", kDialogScreenMode, kScreenModeWindow);
    return kScreenModeWindow;
  }
  // No owner is given, because the question comes before the game's window exists.
  return static_cast<int>(DialogBoxParam(kDialogScreenMode, 0, ScreenModeProc, 0));
}

}  // namespace qn
