/*
 * Keeps menus as trees of entries in one table behind one mutex, and ties windows to them by
 * handle. Loading copies a resource template into a new tree, so greying, checking or deleting an
 * item changes that menu alone. Items are found by command id through the whole tree. The public
 * calls that touch the table lock it themselves and the mutex is not recursive, so code that runs
 * under the lock must not call them. Drawing works on a filtered copy, and a player's choice
 * leaves as posted messages.
 */
#include "platform/ui/menu.h"

#include <map>
#include <mutex>

#include "platform/os/text_codec.h"
#include "platform/ui/message.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

// Both maps and the counter are guarded by the mutex. A window_menus value should name a key of
// menus: SetMenu checks this on entry and DestroyMenu removes the links to the menu it erases.
struct MenuTable {
  std::mutex mutex;
  std::map<HMENU, std::vector<MenuEntry>> menus;
  std::map<HWND, HMENU> window_menus;
  // Counts up with each load and is not wound back by DestroyMenu, so a stale handle does not come
  // to mean a newer menu.
  HMENU next = 0x20000;
};

// A function-local static is built on first use, and C++ makes that first use safe between
// threads.
MenuTable& M() {
  static MenuTable table;
  return table;
}

std::vector<MenuEntry> FromTemplate(const std::vector<MenuTemplateItem>& items) {
  std::vector<MenuEntry> out;
  out.reserve(items.size());
  for (const MenuTemplateItem& t : items) {
    MenuEntry e;
    e.kind = t.kind == MenuTemplateItem::Kind::kPopup       ? MenuEntry::Kind::kPopup
             : t.kind == MenuTemplateItem::Kind::kSeparator ? MenuEntry::Kind::kSeparator
                                                            : MenuEntry::Kind::kCommand;
    e.id = t.id;
    e.text_utf8 = t.text_utf8;
    e.grayed = t.grayed;
    // Popups nest, so the same conversion runs on the inner items. Checked is not taken from the
    // template and starts false.
    e.items = FromTemplate(t.items);
    out.push_back(std::move(e));
  }
  return out;
}

// Depth first, and the first match wins. Popups and separators are passed over even if their id
// equals the command, so callers can only reach command items. The pointer is into the vectors and
// holds only while the lock is held and the tree is not reshaped.
MenuEntry* FindItem(std::vector<MenuEntry>& items, UINT command) {
  for (MenuEntry& e : items) {
    if (e.kind == MenuEntry::Kind::kCommand && e.id == command) return &e;
    if (MenuEntry* inner = FindItem(e.items, command)) return inner;
  }
  return nullptr;
}

bool EraseItem(std::vector<MenuEntry>& items, UINT command) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->kind == MenuEntry::Kind::kCommand && it->id == command) {
      // Erasing invalidates the iterator, so the search must end here. Only the first item with
      // the id goes.
      items.erase(it);
      return true;
    }
    if (EraseItem(it->items, command)) return true;
  }
  return false;
}

void CollectCommands(const std::vector<MenuEntry>& items, std::vector<uint16_t>& out) {
  for (const MenuEntry& e : items) {
    if (e.kind == MenuEntry::Kind::kCommand) out.push_back(e.id);
    CollectCommands(e.items, out);
  }
}

// Runs f on the item under the table lock; false without menu or item.
template <typename F>
bool WithItem(HMENU menu, UINT command, F&& f) {
  std::lock_guard<std::mutex> lock(M().mutex);
  auto it = M().menus.find(menu);
  if (it == M().menus.end()) return false;
  MenuEntry* item = FindItem(it->second, command);
  if (!item) return false;
  // f runs with the table locked, so it may only touch the item and its own captures; a call such
  // as GetMenu in it would deadlock.
  f(*item);
  return true;
}

}  // namespace

HMENU LoadMenu(int32_t resource_id) {
  const std::vector<MenuTemplateItem>* t = FindMenuTemplate(resource_id);
  if (!t) return 0;
  // The tree is built before the lock is taken, which leaves only the handle and the move to do
  // under it.
  std::vector<MenuEntry> items = FromTemplate(*t);
  std::lock_guard<std::mutex> lock(M().mutex);
  const HMENU menu = M().next++;
  M().menus[menu] = std::move(items);
  return menu;
}

bool DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(M().mutex);
  if (!M().menus.erase(menu)) return false;
  // Windows still showing this menu lose their link, so GetMenu gives 0 for them and not a dead
  // handle. Map erase returns the next iterator, which keeps the walk valid.
  for (auto it = M().window_menus.begin(); it != M().window_menus.end();) {
    it = it->second == menu ? M().window_menus.erase(it) : std::next(it);
  }
  return true;
}

bool IsMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(M().mutex);
  return M().menus.count(menu) != 0;
}

// The previous state stays -1 when the lambda never runs, that is, without the menu or the item.
// One bool holds both flags: setting MF_DISABLED alone reads back later as MF_GRAYED |
// MF_DISABLED, 3. MF_ENABLED is 0, so enabling means passing neither flag.
int EnableMenuItem(HMENU menu, UINT command, UINT flags) {
  int previous = -1;
  WithItem(menu, command, [&](MenuEntry& e) {
    previous = e.grayed ? static_cast<int>(MF_GRAYED | MF_DISABLED) : 0;
    e.grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
  });
  return previous;
}

int CheckMenuItem(HMENU menu, UINT command, UINT flags) {
  int previous = -1;
  WithItem(menu, command, [&](MenuEntry& e) {
    previous = e.checked ? static_cast<int>(MF_CHECKED) : 0;
    e.checked = (flags & MF_CHECKED) != 0;
  });
  return previous;
}

bool DeleteMenu(HMENU menu, UINT command, UINT flags) {
  if (flags != MF_BYCOMMAND) return false;
  std::lock_guard<std::mutex> lock(M().mutex);
  auto it = M().menus.find(menu);
  return it != M().menus.end() && EraseItem(it->second, command);
}

UINT GetMenuState(HMENU menu, UINT command, UINT flags) {
  if (flags != MF_BYCOMMAND) return kNoMenuItem;
  UINT state = kNoMenuItem;
  WithItem(menu, command,
           [&](MenuEntry& e) { state = (e.grayed ? (MF_GRAYED | MF_DISABLED) : 0) | (e.checked ? MF_CHECKED : 0); });
  return state;
}

std::string GetMenuString(HMENU menu, UINT command) {
  std::string utf8;
  // Only the copy is made under the lock; the conversion to CP932 runs after it is released.
  WithItem(menu, command, [&](MenuEntry& e) { utf8 = e.text_utf8; });
  return Utf8ToSjisLossy(utf8);
}

std::vector<uint16_t> MenuCommands(HMENU menu) {
  std::vector<uint16_t> out;
  std::lock_guard<std::mutex> lock(M().mutex);
  auto it = M().menus.find(menu);
  if (it != M().menus.end()) CollectCommands(it->second, out);
  return out;
}

// A separator is kept only if something other than a separator stands before it in the output, and
// a last one is dropped at the end. With S for a separator, S A S S B S becomes A S B.
std::vector<MenuEntry> ShownMenuItems(const std::vector<MenuEntry>& items) {
  std::vector<MenuEntry> shown;
  shown.reserve(items.size());
  for (const MenuEntry& e : items) {
    const bool separator = e.kind == MenuEntry::Kind::kSeparator;
    if (separator && (shown.empty() || shown.back().kind == MenuEntry::Kind::kSeparator)) continue;
    shown.push_back(e);
    // The push copied the unfiltered inner items; they are replaced by their filtered form.
    shown.back().items = ShownMenuItems(e.items);
  }
  if (!shown.empty() && shown.back().kind == MenuEntry::Kind::kSeparator) shown.pop_back();
  return shown;
}

std::vector<MenuEntry> SnapshotMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(M().mutex);
  auto it = M().menus.find(menu);
  return it == M().menus.end() ? std::vector<MenuEntry>() : ShownMenuItems(it->second);
}

bool SetMenu(HWND hwnd, HMENU menu) {
  // Asked before the menu lock is taken, so the window lookup does not run under it.
  if (!IsWindow(hwnd)) return false;
  std::lock_guard<std::mutex> lock(M().mutex);
  if (menu == 0) {
    M().window_menus.erase(hwnd);
    return true;
  }
  if (!M().menus.count(menu)) return false;
  M().window_menus[hwnd] = menu;
  return true;
}

HMENU GetMenu(HWND hwnd) {
  std::lock_guard<std::mutex> lock(M().mutex);
  auto it = M().window_menus.find(hwnd);
  return it == M().window_menus.end() ? 0 : it->second;
}

// Without a menu the handle is 0, which is not in the table as handles start at 0x20000, so the
// state comes back as kNoMenuItem. The lock is free again before anything is posted.
bool ChooseMenuCommand(HWND hwnd, UINT command) {
  const HMENU menu = GetMenu(hwnd);
  const UINT state = GetMenuState(menu, command);
  if (state == kNoMenuItem || (state & (MF_GRAYED | MF_DISABLED)) != 0) return false;
  PostMessage(hwnd, WM_ENTERMENULOOP, 0, 0);
  PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(command), 0), 0);
  PostMessage(hwnd, WM_EXITMENULOOP, 0, 0);
  return true;
}

}  // namespace pf
