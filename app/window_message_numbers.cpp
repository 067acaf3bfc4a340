// Every window message list of the program, held against the others: the
// build fails when one window could take two messages of one number. The
// system's and the controls' lists (below WM_USER) meet every window's; a
// window class's own list (WM_USER and up) meets only them. A new list of a
// window class's own messages joins kOwnLists here;
// tests/source/message_conversions_test.cpp fails on a list left out.
#include <cstdint>

#include "core/private_messages.h"
#include "net/network_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ip_address.h"
#include "platform/ui/list_view.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window_message_numbering.h"
#include "tools/mes_list_dialog.h"
#include "tools/scene_debug_dialog.h"
#include "tools/scene_list_dialog.h"
#include "tools/settings_page.h"

namespace {

constexpr pf::WindowMessageListView kSystemLists[] = {
    pf::ViewOf(pf::kSystemWindowMessages),  pf::ViewOf(pf::kOwnerDrawWindowMessages),
    pf::ViewOf(pf::kButtonWindowMessages),  pf::ViewOf(pf::kEditWindowMessages),
    pf::ViewOf(pf::kListBoxWindowMessages), pf::ViewOf(pf::kComboBoxWindowMessages),
};

constexpr pf::WindowMessageListView kOwnLists[] = {
    pf::ViewOf(kMainWindowMessages),
    pf::ViewOf(qn::kChatDialogMessages),
    pf::ViewOf(qn::kMesListDialogMessages),
    pf::ViewOf(qn::kSceneDebugDialogMessages),
    pf::ViewOf(qn::kSceneListDialogMessages),
    pf::ViewOf(kSettingsPageMessages),
    pf::ViewOf(pf::kTrackBarWindowMessages),
    pf::ViewOf(pf::kProgressBarWindowMessages),
    pf::ViewOf(pf::kIpAddressWindowMessages),
    pf::ViewOf(pf::kUpDownWindowMessages),
    pf::ViewOf(pf::kTreeViewWindowMessages),
    pf::ViewOf(pf::kListViewWindowMessages),
    pf::ViewOf(pf::kTabWindowMessages),
    pf::ViewOf(pf::kTooltipWindowMessages),
    pf::ViewOf(pf::kPropertySheetWindowMessages),
};

// The lowest number one window could take twice: the system's lists among
// themselves, then each window class's own list against itself and them.
constexpr int64_t FirstNumberNamedTwiceForAWindow() {
  int64_t lowest = pf::FirstWindowMessageNamedTwice(kSystemLists);
  for (const pf::WindowMessageListView& own : kOwnLists) {
    const int64_t found = pf::FirstNumberShared(own, kSystemLists);
    if (found >= 0 && (lowest < 0 || found < lowest)) lowest = found;
  }
  return lowest;
}

static_assert(pf::WindowMessageNumberNamedOnce<FirstNumberNamedTwiceForAWindow()>::kHolds);

}  // namespace
