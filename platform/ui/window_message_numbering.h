// The window message numberings, held by the compiler. The numbers below
// WM_USER are the system's and the controls' and mean one message to every
// window; from WM_USER up to the registered messages each window class
// numbers its own, so two classes may share a number but one class may not.
//
// The registry below names every list and the windows that take its
// messages. A list compiles only when the registry names it, and the
// program's numbering (app/window_message_numbers.cpp) takes every list the
// registry names (so it includes their headers) and fails its build on a
// list's number outside the list's range, or on a number one window could
// take as two messages, naming the number and the lists. WM_USER is a
// number, not a message, so no entry is exempt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pf {

// The first number of each window class's own messages.
inline constexpr uint32_t WM_USER = 0x0400;
// The first number handed out for registered (named) messages, above every
// number a list names.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;

// Who takes a list's messages: every window, or one window class.
enum class WindowMessageTaker {
  kEveryWindow,
  kMainWindow,
  kChatDialogs,
  kMesListDialog,
  kSceneDebugDialog,
  kSceneListDialog,
  kSettingsPage,
  kTrackBar,
  kProgressBar,
  kIpAddress,
  kUpDown,
  kTreeView,
  kListView,
  kTab,
  kTooltip,
  kPropertySheet,
};

// X(namespace, list, taker): every window message list of the program, the
// namespace its header puts it in (empty for the global one) and who takes
// its messages. A new list joins here, and its header joins
// app/window_message_numbers.cpp.
#define PF_WINDOW_MESSAGE_LISTS(X)                                                       \
  X(pf, kSystemWindowMessages, kEveryWindow)          /* platform/ui/ui_types.h */       \
  X(pf, kOwnerDrawWindowMessages, kEveryWindow)       /* platform/ui/owner_draw.h */     \
  X(pf, kButtonWindowMessages, kEveryWindow)          /* platform/ui/controls.h */       \
  X(pf, kEditWindowMessages, kEveryWindow)            /* platform/ui/controls.h */       \
  X(pf, kListBoxWindowMessages, kEveryWindow)         /* platform/ui/controls.h */       \
  X(pf, kComboBoxWindowMessages, kEveryWindow)        /* platform/ui/controls.h */       \
  X(pf, kTrackBarWindowMessages, kTrackBar)           /* platform/ui/controls.h */       \
  X(pf, kProgressBarWindowMessages, kProgressBar)     /* platform/ui/controls.h */       \
  X(pf, kIpAddressWindowMessages, kIpAddress)         /* platform/ui/ip_address.h */     \
  X(pf, kUpDownWindowMessages, kUpDown)               /* platform/ui/up_down.h */        \
  X(pf, kTreeViewWindowMessages, kTreeView)           /* platform/ui/tree_view.h */      \
  X(pf, kListViewWindowMessages, kListView)           /* platform/ui/list_view.h */      \
  X(pf, kTabWindowMessages, kTab)                     /* platform/ui/tab_control.h */    \
  X(pf, kTooltipWindowMessages, kTooltip)             /* platform/ui/tooltip.h */        \
  X(pf, kPropertySheetWindowMessages, kPropertySheet) /* platform/ui/property_sheet.h */ \
  X(, kMainWindowMessages, kMainWindow)               /* core/private_messages.h */      \
  X(qn, kChatDialogMessages, kChatDialogs)            /* net/network_dialogs.h */        \
  X(qn, kMesListDialogMessages, kMesListDialog)       /* tools/mes_list_dialog.h */      \
  X(qn, kSceneDebugDialogMessages, kSceneDebugDialog) /* tools/scene_debug_dialog.h */   \
  X(qn, kSceneListDialogMessages, kSceneListDialog)   /* tools/scene_list_dialog.h */    \
  X(, kSettingsPageMessages, kSettingsPage)           /* tools/settings_page.h */

#define PF_WINDOW_MESSAGE_LIST_ENUMERATOR(ns, list, taker) list,
enum class WindowMessageList { PF_WINDOW_MESSAGE_LISTS(PF_WINDOW_MESSAGE_LIST_ENUMERATOR) };
#undef PF_WINDOW_MESSAGE_LIST_ENUMERATOR

#define PF_WINDOW_MESSAGE_LIST_TAKER(ns, list, taker) WindowMessageTaker::taker,
inline constexpr WindowMessageTaker kWindowMessageListTakers[] = {
    PF_WINDOW_MESSAGE_LISTS(PF_WINDOW_MESSAGE_LIST_TAKER)};
#undef PF_WINDOW_MESSAGE_LIST_TAKER

// One message of a list: its name and its number.
struct WindowMessageListEntry {
  const char* name;
  uint32_t number;
};

// A header's list, as PF_DEFINE_WINDOW_MESSAGES makes it.
struct WindowMessageListView {
  WindowMessageList list;
  const WindowMessageListEntry* entries;
  size_t count;
};

constexpr WindowMessageTaker TakerOf(WindowMessageList list) {
  return kWindowMessageListTakers[static_cast<size_t>(list)];
}

// What the numbering found wrong first, if anything.
enum class WindowMessageFault { kNone, kOutsideItsRange, kNamedTwice };
struct WindowMessageNumberingFault {
  WindowMessageFault fault = WindowMessageFault::kNone;
  uint32_t number = 0;
  WindowMessageList list{};
  WindowMessageList other{};  // for a number named twice
};

// The first fault of the lists: a number outside its list's range (below
// WM_USER for every window's, from WM_USER to the registered messages for a
// class's own), or a number two messages one window takes share.
constexpr WindowMessageNumberingFault FirstWindowMessageNumberingFault(std::span<const WindowMessageListView> lists) {
  for (const WindowMessageListView& view : lists) {
    const bool every_window = TakerOf(view.list) == WindowMessageTaker::kEveryWindow;
    for (size_t i = 0; i < view.count; ++i) {
      const uint32_t number = view.entries[i].number;
      const bool inside = every_window ? number < WM_USER : number >= WM_USER && number < kFirstRegisteredMessage;
      if (!inside) return {WindowMessageFault::kOutsideItsRange, number, view.list, view.list};
    }
  }
  // With the ranges held, only lists of one taker can share a number.
  for (size_t a = 0; a < lists.size(); ++a) {
    for (size_t b = a; b < lists.size(); ++b) {
      if (TakerOf(lists[a].list) != TakerOf(lists[b].list)) continue;
      for (size_t i = 0; i < lists[a].count; ++i) {
        for (size_t j = a == b ? i + 1 : 0; j < lists[b].count; ++j) {
          if (lists[a].entries[i].number == lists[b].entries[j].number)
            return {WindowMessageFault::kNamedTwice, lists[a].entries[i].number, lists[a].list, lists[b].list};
        }
      }
    }
  }
  return {};
}

// Instantiated with the fault's parts: a failed build names the fault, the
// number and the lists in the template arguments.
template <WindowMessageFault kFault, uint32_t kNumber, WindowMessageList kList, WindowMessageList kOther>
struct WindowMessageNumberingHolds {
  static_assert(kFault != WindowMessageFault::kOutsideItsRange,
                "a list's number is outside its range: every window's below WM_USER, a class's own from WM_USER up to "
                "the registered messages");
  static_assert(kFault != WindowMessageFault::kNamedTwice,
                "a window message number is named twice for one window (the number, then the two lists)");
  static constexpr bool kHolds = true;
};

}  // namespace pf

// In the translation unit that includes every list's header: takes every
// list the registry names (a list whose header is not included there does
// not compile) and holds them against each other.
#define PF_WINDOW_MESSAGE_LIST_HELD(ns, list, taker) ns::list,
#define PF_HOLD_EVERY_WINDOW_MESSAGE_LIST()                                                                      \
  constexpr ::pf::WindowMessageListView kEveryWindowMessageList[] = {                                            \
      PF_WINDOW_MESSAGE_LISTS(PF_WINDOW_MESSAGE_LIST_HELD)};                                                     \
  constexpr ::pf::WindowMessageNumberingFault kWindowMessageNumberingFault =                                     \
      ::pf::FirstWindowMessageNumberingFault(kEveryWindowMessageList);                                           \
  static_assert(                                                                                                 \
      ::pf::WindowMessageNumberingHolds<kWindowMessageNumberingFault.fault, kWindowMessageNumberingFault.number, \
                                        kWindowMessageNumberingFault.list,                                       \
                                        kWindowMessageNumberingFault.other>::kHolds);
