// Menus: a bar of popups with command items, loaded from the built-in menu
// resources, whose items are greyed, checked or removed by command id. A menu
// is a model: the window server draws it (the menu strip of a window, or an
// overlay) and turns a player's choice into messages with ChooseMenuCommand,
// which tests call as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

namespace pf {

// A menu handle: a nonzero id, never handed out twice; 0 is "no menu".
using HMENU = uint32_t;

// Item flags and states (EnableMenuItem, CheckMenuItem, GetMenuState).
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;
// GetMenuState's answer for an item that is not there.
inline constexpr UINT kNoMenuItem = 0xFFFFFFFFu;

// A copy of the menu for drawing: UTF-8 texts, states at the time of copying.
struct MenuEntry {
  enum class Kind : uint8_t { kCommand, kPopup, kSeparator };
  Kind kind = Kind::kCommand;
  uint16_t id = 0;
  std::string text_utf8;
  bool grayed = false;
  bool checked = false;
  std::vector<MenuEntry> items;
};

// A new menu from the built-in resource; 0 when there is no such menu.
HMENU LoadMenu(int32_t resource_id);
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);

// The item with the command id, at any depth. EnableMenuItem and CheckMenuItem
// return the previous state (MF_GRAYED | MF_DISABLED, or MF_CHECKED), or -1
// without such an item.
int EnableMenuItem(HMENU menu, UINT command, UINT flags);
int CheckMenuItem(HMENU menu, UINT command, UINT flags);
// Removes the item (by command id); false when it is not there.
bool DeleteMenu(HMENU menu, UINT command, UINT flags = MF_BYCOMMAND);
// MF_GRAYED | MF_DISABLED | MF_CHECKED of the item, or kNoMenuItem.
UINT GetMenuState(HMENU menu, UINT command, UINT flags = MF_BYCOMMAND);
// The item's text (CP932), empty without such an item.
std::string GetMenuString(HMENU menu, UINT command);
// Every command id in the menu, depth first in menu order.
std::vector<uint16_t> MenuCommands(HMENU menu);
// The items as a menu shows them, at every depth: a separator parts two
// groups of items, so one at the top or the bottom, or after another, parts
// nothing and is left out. Removing a command beside a separator (a game
// that names no manual has no manual command) leaves such a one behind.
std::vector<MenuEntry> ShownMenuItems(const std::vector<MenuEntry>& items);
// The menu as it is shown (ShownMenuItems).
std::vector<MenuEntry> SnapshotMenu(HMENU menu);

// The window's menu: the one drawn in its menu strip (windowed style) or as
// its overlay. The strip itself is switched by SetWindowMenuBar.
bool SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);

// A choice in the window's menu, as a player makes it: WM_ENTERMENULOOP,
// WM_COMMAND (low word the command, high word 0) and WM_EXITMENULOOP posted
// to the window. False (and nothing posted) when the item is not in the
// window's menu, is greyed or is a popup.
bool ChooseMenuCommand(HWND hwnd, UINT command);

}  // namespace pf
