/*
 * Checks menus loaded from the program's resources: the state of their items, which separators are
 * shown, and the messages a choice sends to the window. Item trees are compared as short strings,
 * which MenuShape writes and MenuOfShape reads back, so a case fits on one line. For choices, a
 * recording window procedure collects the messages once the queue has been drained.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace {

using namespace pf;

// Filled by MenuRecordingProc and cleared by the test before each part whose messages it counts.
std::vector<MSG> g_menu_seen;

// Keeps just the three messages a menu choice is about, so that creating or painting the window
// does not change the counts.
LRESULT MenuRecordingProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERMENULOOP || message == WM_COMMAND || message == WM_EXITMENULOOP) {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    g_menu_seen.push_back(m);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A choice is posted, not sent, so the recording procedure sees nothing until this has emptied the
// queue.
void DispatchMenuMessages() {
  MSG msg;
  while (PeekMessage(msg, PM_REMOVE)) DispatchMessage(msg);
}

TEST(UiMenu, StatesFollowEnableCheckAndDelete) {
  const HMENU menu = LoadMenu(105);
  ASSERT_NE(menu, 0u);
  // As the resource has them.
  EXPECT_EQ(GetMenuState(menu, 40043), MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(GetMenuState(menu, 40049), MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(GetMenuState(menu, 119), 0u);
  // A missing item needs a value of its own, since 0 already means present, enabled and unchecked.
  EXPECT_EQ(GetMenuState(menu, 12345), kNoMenuItem);

  // Enabling and checking return the state from before the call: 0 here, and the greyed state when
  // the item is enabled again below. A missing item gives -1.
  EXPECT_EQ(EnableMenuItem(menu, 119, MF_GRAYED), 0);
  EXPECT_EQ(GetMenuState(menu, 119), MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(EnableMenuItem(menu, 119, MF_ENABLED), static_cast<int>(MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(GetMenuState(menu, 119), 0u);
  EXPECT_EQ(EnableMenuItem(menu, 12345, MF_GRAYED), -1);

  EXPECT_EQ(CheckMenuItem(menu, 40008, MF_CHECKED), 0);
  EXPECT_EQ(GetMenuState(menu, 40008), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 40008, MF_UNCHECKED), static_cast<int>(MF_CHECKED));

  EXPECT_TRUE(DeleteMenu(menu, 118));
  EXPECT_EQ(GetMenuState(menu, 118), kNoMenuItem);
  EXPECT_FALSE(DeleteMenu(menu, 118));
  // Menu text comes back in the Shift-JIS code page, so the UTF-8 literal is converted before
  // comparing.
  EXPECT_EQ(GetMenuString(menu, 40041), Utf8ToSjisLossy("バージョン情報(&A)"));

  // A second menu from the same resource starts from the resource again.
  const HMENU other = LoadMenu(105);
  EXPECT_NE(other, menu);
  EXPECT_NE(GetMenuState(other, 118), kNoMenuItem);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_TRUE(DestroyMenu(other));
  EXPECT_FALSE(IsMenu(menu));
  // A destroyed menu's handle answers like a missing item.
  EXPECT_EQ(GetMenuState(menu, 119), kNoMenuItem);
  EXPECT_EQ(LoadMenu(99), 0u);
}

// A menu's items as letters: c a command, - a separator, a popup its own
// items in brackets.
std::string MenuShape(const std::vector<MenuEntry>& items) {
  std::string shape;
  for (const MenuEntry& e : items) {
    switch (e.kind) {
      case MenuEntry::Kind::kCommand: shape += 'c'; break;
      case MenuEntry::Kind::kSeparator: shape += '-'; break;
      case MenuEntry::Kind::kPopup: shape += "[" + MenuShape(e.items) + "]"; break;
    }
  }
  return shape;
}

// The items of a shape, as MenuShape writes it.
std::vector<MenuEntry> MenuOfShape(const std::string& shape, size_t& at) {
  std::vector<MenuEntry> items;
  // A nested call stops on its closing bracket without taking it, and the caller steps over it. In
  // "[-c]c" the inner call returns with the position at 3, and the outer one goes on at 4.
  while (at < shape.size() && shape[at] != ']') {
    MenuEntry e;
    const char c = shape[at++];
    e.kind = c == '-' ? MenuEntry::Kind::kSeparator : c == '[' ? MenuEntry::Kind::kPopup : MenuEntry::Kind::kCommand;
    if (e.kind == MenuEntry::Kind::kPopup) {
      e.items = MenuOfShape(shape, at);
      ++at;  // the closing bracket
    }
    items.push_back(std::move(e));
  }
  return items;
}

TEST(UiMenu, ASeparatorShowsOnlyBetweenItems) {
  struct Case {
    const char* items;
    const char* shown;
  };
  // Separators at either end go and a run shrinks to one, inside popups too. An empty popup still
  // counts as an item, so the separator after it stays.
  const Case cases[] = {
      {"c-cc", "c-cc"},  {"-ccc", "ccc"},  {"cc-", "cc"}, {"c--c", "c-c"},
      {"c---c-", "c-c"}, {"---", ""},      {"", ""},      {"[-c-]c-[c--c]", "[c]c-[c-c]"},
      {"-[-c]-", "[c]"}, {"[]-c", "[]-c"},
  };
  for (const Case& c : cases) {
    // The reader moves this position along, so each case needs its own, starting at 0.
    size_t at = 0;
    EXPECT_EQ(MenuShape(ShownMenuItems(MenuOfShape(c.items, at))), c.shown) << c.items;
  }
  // The main window's menu without its manual command: the help menu
  // begins with its other commands.
  const HMENU menu = LoadMenu(104);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(MenuShape(SnapshotMenu(menu)), "[cc-c][ccc-c][cc][c-ccc]");
  ASSERT_TRUE(DeleteMenu(menu, 118));
  // Deleting the first command of the last popup turns "c-ccc" into "-ccc", and the snapshot drops
  // the separator now leading it.
  EXPECT_EQ(MenuShape(SnapshotMenu(menu)), "[cc-c][ccc-c][cc][ccc]");
  EXPECT_TRUE(DestroyMenu(menu));
}

TEST(UiMenu, AChoicePostsTheMenuLoopAroundTheCommand) {
  g_menu_seen.clear();
  const HWND hwnd = qvrtest::MakeTestWindow("UiMenuTest", MenuRecordingProc, RECT{0, 0, 100, 100});
  const HMENU menu = LoadMenu(104);
  ASSERT_TRUE(SetMenu(hwnd, menu));
  EXPECT_EQ(GetMenu(hwnd), menu);

  EXPECT_TRUE(ChooseMenuCommand(hwnd, 40009));
  DispatchMenuMessages();
  ASSERT_EQ(g_menu_seen.size(), 3u);
  EXPECT_EQ(g_menu_seen[0].message, WM_ENTERMENULOOP);
  EXPECT_EQ(g_menu_seen[1].message, WM_COMMAND);
  EXPECT_EQ(g_menu_seen[1].wParam, 40009u);  // high word 0: from a menu
  EXPECT_EQ(g_menu_seen[2].message, WM_EXITMENULOOP);

  // Greyed, missing and the debug menu's commands are refused, nothing posted.
  g_menu_seen.clear();
  // Command 119 is in the menu, so its refusal below comes from the greying alone.
  EnableMenuItem(menu, 119, MF_GRAYED);
  EXPECT_FALSE(ChooseMenuCommand(hwnd, 119));
  EXPECT_FALSE(ChooseMenuCommand(hwnd, 40030));
  DispatchMenuMessages();
  EXPECT_TRUE(g_menu_seen.empty());

  // Without a menu on the window, even the command accepted above is refused. The menu itself
  // still exists and is destroyed separately.
  EXPECT_TRUE(SetMenu(hwnd, 0));
  EXPECT_EQ(GetMenu(hwnd), 0u);
  EXPECT_FALSE(ChooseMenuCommand(hwnd, 40009));
  DestroyMenu(menu);
  DestroyWindow(hwnd);
}

}  // namespace
