// The menu bar by keys, on the model the view draws: which menu and item
// each key leaves open, and which command it chooses. The real-desktop test
// chooses every command of the bar by keys; this one holds what the game's
// bar does not show: greyed items and titles, a letter no item has, and a
// menu the pointer opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/menu_keys.h"

namespace menu_keys_test {

using pf::MenuEntry;
using pf::MenuKey;

MenuEntry Command(uint16_t id, const std::string& text, bool grayed = false) {
  MenuEntry e;
  e.id = id;
  e.text_utf8 = text;
  e.grayed = grayed;
  return e;
}

MenuEntry Separator() {
  MenuEntry e;
  e.kind = MenuEntry::Kind::kSeparator;
  return e;
}

MenuEntry Popup(const std::string& text, std::vector<MenuEntry> items) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::kPopup;
  e.text_utf8 = text;
  e.items = std::move(items);
  return e;
}

// A bar like the main window's, with a separator inside a menu and at the
// top of one, a greyed command, and a greyed title.
std::vector<MenuEntry> Bar() {
  MenuEntry greyed = Popup("デバッグ(&D)", {Command(8, "保存(&I)")});
  greyed.grayed = true;
  return {Popup("システム(&S)", {Command(1, "戻る(&T)"), Command(2, "開く(&S)"), Separator(), Command(3, "終了(&X)")}),
          Popup("表示(&V)", {Command(4, "全画面(&F)"), Command(5, "窓(&W)", true), Command(6, "最小化(&S)")}),
          Popup("ヘルプ(&H)", {Separator(), Command(7, "版(&A)")}), greyed};
}

TEST(MenuKeys, AccessLettersAreReadFromTheText) {
  EXPECT_EQ(pf::MenuAccessKey("表示(&V)"), 'v');
  EXPECT_EQ(pf::MenuAccessKey("&File"), 'f');
  EXPECT_EQ(pf::MenuAccessKey("A && B"), 0);
  EXPECT_EQ(pf::MenuAccessKey("plain"), 0);
  EXPECT_EQ(pf::MenuAccessKey("ends&"), 0);
}

TEST(MenuKeys, AltAndALetterOpensItsMenuOnTheFirstItem) {
  const auto bar = Bar();
  pf::MenuKeyState keys;
  EXPECT_FALSE(pf::OpenMenuByAccessKey(bar, 'q', keys));
  EXPECT_FALSE(pf::OpenMenuByAccessKey(bar, 'd', keys)) << "a greyed title";
  EXPECT_FALSE(keys.open());
  ASSERT_TRUE(pf::OpenMenuByAccessKey(bar, 'V', keys));
  EXPECT_EQ(keys.menu, 1);
  EXPECT_EQ(keys.item, 0);
  // A menu that starts with a separator starts on the item after it.
  ASSERT_TRUE(pf::OpenMenuByAccessKey(bar, 'h', keys));
  EXPECT_EQ(keys.menu, 2);
  EXPECT_EQ(keys.item, 1);
}

TEST(MenuKeys, KeysMoveChooseAndClose) {
  struct Case {
    const char* name;
    pf::MenuKeyState start;
    std::vector<MenuKey> keys;
    int menu, item;  // left open afterwards (-1, -1: closed)
    uint16_t chosen;
  };
  using K = MenuKey;
  const pf::MenuKeyState system{0, 0}, view{1, 0};
  const Case cases[] = {
      {"down steps over the separator", system, {K::kDown, K::kDown}, 0, 3, 0},
      {"up from the first goes round to the last", system, {K::kUp}, 0, 3, 0},
      {"down from the last goes round to the first", system, {K::kUp, K::kDown}, 0, 0, 0},
      {"enter chooses and closes", system, {K::kDown, K::kDown, K::kEnter}, -1, -1, 3},
      {"right opens the next menu on its first item", system, {K::kRight}, 1, 0, 0},
      {"right passes a greyed title, round the end", {2, 1}, {K::kRight}, 0, 0, 0},
      {"left passes a greyed title, round the end", system, {K::kLeft}, 2, 1, 0},
      {"a greyed item is lit but not chosen", view, {K::kDown, K::kEnter}, 1, 1, 0},
      {"escape closes", view, {K::kEscape}, -1, -1, 0},
      {"down in a menu the pointer opened lights the first item", {1, -1}, {K::kDown}, 1, 0, 0},
      {"up in a menu the pointer opened lights the last item", {0, -1}, {K::kUp}, 0, 3, 0},
      {"enter with no item lit chooses nothing", {0, -1}, {K::kEnter}, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bar = Bar();
    pf::MenuKeyState keys = c.start;
    uint16_t chosen = 0;
    for (const MenuKey k : c.keys) chosen = chosen != 0 ? chosen : pf::ApplyMenuKey(bar, k, keys);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(keys.menu, c.menu);
    EXPECT_EQ(keys.item, c.item);
  }
}

TEST(MenuKeys, ALetterInAnOpenMenuChoosesItsEnabledItem) {
  const auto bar = Bar();
  pf::MenuKeyState keys;
  ASSERT_TRUE(pf::OpenMenuByAccessKey(bar, 'v', keys));
  EXPECT_EQ(pf::ApplyMenuLetter(bar, 'w', keys), 0) << "greyed";
  EXPECT_EQ(pf::ApplyMenuLetter(bar, 'q', keys), 0) << "no item has it";
  EXPECT_TRUE(keys.open());
  EXPECT_EQ(pf::ApplyMenuLetter(bar, 's', keys), 6);
  EXPECT_FALSE(keys.open());
}

}  // namespace menu_keys_test
