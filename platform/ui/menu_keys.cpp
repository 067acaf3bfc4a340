/*
 * Moves a highlight through a menu bar by keys and reports the command chosen, with no drawing and
 * no global state. The caller owns the MenuKeyState and passes it with the bar on each call; its
 * two numbers are positions in that bar, so they are checked against it before use. Opening goes
 * through OpenMenuAt, which also picks the first item, and a choice through ChooseByKeys, which
 * also closes the menu.
 */
#include "platform/ui/menu_keys.h"
#include "platform/os/ascii_case.h"

namespace pf {

namespace {

// A title of the bar whose menu can open: a greyed one cannot.
bool TitleOpens(const MenuEntry& e) { return e.kind == MenuEntry::Kind::kPopup && !e.grayed; }

// Greyed items count as stops: they can be highlighted, and ChooseByKeys refuses them.
bool KeysCanStopOn(const MenuEntry& e) { return e.kind != MenuEntry::Kind::kSeparator; }

// The next selectable item from `from` in steps of `step` (+1 or -1), round
// the ends; from no item (-1) the first or the last. -1 when the menu has
// none. At most one lap.
int NextKeysItem(const std::vector<MenuEntry>& items, int from, int step) {
  const int count = static_cast<int>(items.size());
  // A start outside the list is put just before the first or just after the last item, so that one
  // step lands on the end wanted.
  if (from < 0 || from >= count) from = step > 0 ? -1 : count;
  for (int i = 1; i <= count; ++i) {
    // In C++ the remainder keeps the sign, so count is added and the remainder taken again. With 4
    // items, going up from 0 gives -1 % 4 = -1, then 3. At the last turn a valid start comes back
    // to itself, so a lone item stays highlighted.
    const int at = ((from + step * i) % count + count) % count;
    if (KeysCanStopOn(items[static_cast<size_t>(at)])) return at;
  }
  return -1;
}

// The menu index must be valid for the bar. The item becomes -1 if the menu is empty or has only
// separators.
void OpenMenuAt(const std::vector<MenuEntry>& bar, int menu, MenuKeyState& state) {
  state.menu = menu;
  state.item = NextKeysItem(bar[static_cast<size_t>(menu)].items, -1, 1);
}

bool OpenMenuIsInBar(const std::vector<MenuEntry>& bar, const MenuKeyState& state) {
  return state.menu >= 0 && state.menu < static_cast<int>(bar.size()) &&
         bar[static_cast<size_t>(state.menu)].kind == MenuEntry::Kind::kPopup;
}

// The state is reset only for an enabled command; on a greyed item or a popup the menu stays open
// and the answer is 0.
uint16_t ChooseByKeys(const MenuEntry& e, MenuKeyState& state) {
  if (e.kind != MenuEntry::Kind::kCommand || e.grayed) return 0;
  state = MenuKeyState{};
  return e.id;
}

}  // namespace

char MenuAccessKey(const std::string& text_utf8) {
  for (size_t i = 0; i + 1 < text_utf8.size(); ++i) {
    if (text_utf8[i] != '&') continue;
    // Skips both characters, so in "A&&B(&C)" the search goes on to "&C" and gives 'c'.
    if (text_utf8[i + 1] == '&') {  // "&&" is an ampersand
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text_utf8[i + 1]);
    // A byte from 0x80 up belongs to a multi-byte UTF-8 character and cannot be an access letter.
    // The search ends at this mark either way.
    return c < 0x80 ? FoldAsciiLetter(static_cast<char>(c)) : 0;
  }
  return 0;
}

bool OpenMenuByAccessKey(const std::vector<MenuEntry>& bar, char letter, MenuKeyState& state) {
  const char wanted = FoldAsciiLetter(letter);
  for (size_t m = 0; m < bar.size(); ++m) {
    if (!TitleOpens(bar[m]) || MenuAccessKey(bar[m].text_utf8) != wanted) continue;
    OpenMenuAt(bar, static_cast<int>(m), state);
    return true;
  }
  return false;
}

uint16_t ApplyMenuKey(const std::vector<MenuEntry>& bar, MenuKey key, MenuKeyState& state) {
  // The bar may have changed since the state was made. A position that no longer names a popup
  // closes the menu.
  if (!OpenMenuIsInBar(bar, state)) {
    state = MenuKeyState{};
    return 0;
  }
  const std::vector<MenuEntry>& items = bar[static_cast<size_t>(state.menu)].items;
  const int count = static_cast<int>(bar.size());
  switch (key) {
    case MenuKey::kUp:
    case MenuKey::kDown: state.item = NextKeysItem(items, state.item, key == MenuKey::kDown ? 1 : -1); return 0;
    case MenuKey::kLeft:
    case MenuKey::kRight: {
      // The next title whose menu opens, round the bar's ends.
      for (int i = 1; i <= count; ++i) {
        // The same wrap as in NextKeysItem. At i == count it is back at the open title, so if no
        // other title opens, this menu is opened anew on its first item.
        const int at = ((state.menu + (key == MenuKey::kRight ? i : -i)) % count + count) % count;
        if (TitleOpens(bar[static_cast<size_t>(at)])) {
          OpenMenuAt(bar, at, state);
          break;
        }
      }
      return 0;
    }
    case MenuKey::kEnter:
      // The item is -1 when the pointer opened the menu, so Enter then chooses nothing.
      if (state.item < 0 || state.item >= static_cast<int>(items.size())) return 0;
      return ChooseByKeys(items[static_cast<size_t>(state.item)], state);
    case MenuKey::kEscape: state = MenuKeyState{}; return 0;
  }
  return 0;
}

uint16_t ApplyMenuLetter(const std::vector<MenuEntry>& bar, char letter, MenuKeyState& state) {
  if (!OpenMenuIsInBar(bar, state)) return 0;
  const char wanted = FoldAsciiLetter(letter);
  for (const MenuEntry& e : bar[static_cast<size_t>(state.menu)].items) {
    // The first match decides: if it is a popup, ChooseByKeys gives 0 and later items with the
    // same letter are not tried.
    if (KeysCanStopOn(e) && !e.grayed && MenuAccessKey(e.text_utf8) == wanted) return ChooseByKeys(e, state);
  }
  return 0;
}

}  // namespace pf
