/*
 * Asks the player in a modal dialog whether and how to change the wallpaper. AskWallpaperStyle
 * passes the address of a local integer as the dialog parameter; the procedure keeps it in the
 * window's user data and, on OK, stores the checked style there before ending the dialog. The
 * local outlives the dialog because the call blocks until it ends.
 */
#include "task/wallpaper_dialog.h"

#include "core/util_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace {

struct StyleRadio {
  int32_t id;
  int32_t style;
};
// Used both to enable the radios and to read the answer: with 1171 checked, OK reports style 2.
constexpr StyleRadio kStyleRadios[] = {
    {kWallpaperCentre, 1},
    {kWallpaperTile, 2},
    {kWallpaperStretch, 3},
    {kWallpaperCurrentStyle, kWallpaperStyleCurrent},
};

void EnableStyles(pf::HWND dialog, bool enable) {
  for (const StyleRadio& r : kStyleRadios) pf::EnableWindow(pf::GetDlgItem(dialog, r.id), enable);
}

pf::INT_PTR WallpaperDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_INITDIALOG:
      pf::SetWindowLongPtr(dialog, pf::GWLP_USERDATA, lParam);
      // Clears the other radios from 1170 to 1173, so the style ids must stay one unbroken range.
      pf::CheckRadioButton(dialog, kWallpaperCentre, kWallpaperCurrentStyle, kWallpaperCurrentStyle);
      pf::CheckRadioButton(dialog, kWallpaperChangeNow, kWallpaperLeave, kWallpaperChangeNow);
      qn::CenterWindowOver(pf::GetWindowOwner(dialog), dialog);
      return 1;
    case pf::WM_COMMAND:
      switch (pf::LOWORD(wParam)) {
        case kWallpaperChangeNow: EnableStyles(dialog, true); return 1;
        case kWallpaperLeave: EnableStyles(dialog, false); return 1;
        case pf::IDOK: {
          if (pf::IsDlgButtonChecked(dialog, kWallpaperChangeNow) != pf::BST_CHECKED) {
            pf::EndDialog(dialog, pf::IDCANCEL);
            return 1;
          }
          auto* style = reinterpret_cast<int32_t*>(pf::GetWindowLongPtr(dialog, pf::GWLP_USERDATA));
          for (const StyleRadio& r : kStyleRadios) {
            if (style && pf::IsDlgButtonChecked(dialog, r.id) == pf::BST_CHECKED) *style = r.style;
          }
          pf::EndDialog(dialog, pf::IDOK);
          return 1;
        }
        // Cancel and Escape included: the dialog closes only through OK.
        default: return 1;
      }
    // No close box: a close request is not an answer either.
    case pf::WM_CLOSE: return 1;
    default: return 0;
  }
}

}  // namespace

bool AskWallpaperStyle(pf::HWND owner, int32_t* style) {
  int32_t chosen = kWallpaperStyleCurrent;
  const pf::INT_PTR result =
      pf::DialogBoxParam(kWallpaperDialog, owner, WallpaperDialogProc, reinterpret_cast<pf::LPARAM>(&chosen));
  // Catches a declined change, a failed dialog (0 or -1) and an IDCANCEL from
  // RequestWallpaperJobEnd; the caller's style stays untouched.
  if (result != pf::IDOK) return false;
  if (style) *style = chosen;
  return true;
}
