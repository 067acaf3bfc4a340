// The menu bar by keys, as a player uses it: Alt and a title's access
// letter opens that menu on its first item, Up and Down move through its
// items (past separators, round the ends), Left and Right go to the next
// menu of the bar, Enter chooses the item, a letter chooses the item of that
// access letter, and Escape closes the menu. A model without drawing: the
// view draws what it says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/menu.h"

namespace pf {

struct MenuKeyState {
  int menu = -1;  // the bar's open title, -1 for none
  int item = -1;  // the keys' item of that menu, -1 for none (the pointer opened it)
  bool open() const { return menu >= 0; }
};

enum class MenuKey : uint8_t { kUp, kDown, kLeft, kRight, kEnter, kEscape };

// The access letter of a menu text ("表示(&V)" has 'v'), lower case; 0 for
// none.
char MenuAccessKey(const std::string& text_utf8);

// Alt and `letter`: opens the title with that access letter. False (and
// nothing changes) when the bar has none.
bool OpenMenuByAccessKey(const std::vector<MenuEntry>& bar, char letter, MenuKeyState& state);

// A key while a menu is open: the command chosen (the menu then closes), or
// 0. A greyed item is highlighted but not chosen.
uint16_t ApplyMenuKey(const std::vector<MenuEntry>& bar, MenuKey key, MenuKeyState& state);

// A letter while a menu is open: the enabled item of that access letter is
// chosen (the menu closes); 0 when there is none.
uint16_t ApplyMenuLetter(const std::vector<MenuEntry>& bar, char letter, MenuKeyState& state);

}  // namespace pf
