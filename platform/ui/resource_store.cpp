/*
 * Builds one in-memory store out of the embedded text files and answers lookups by number from it.
 * The first lookup runs TheStore, which for each kind finds the file, has ParseResourceText split
 * it into statements and passes these to that kind's reader. A reader checks the shape of a
 * statement before using it and fills one map of the Store. If it fails, a message goes into
 * errors and the remaining kinds are still loaded. Nothing changes the store after loading, so the
 * pointers and views handed out stay good while the program runs.
 */
#include "platform/ui/resource_store.h"

#include <charconv>
#include <map>
#include <mutex>

#include "platform/ui/resource_icons.h"
#include "platform/ui/resource_text.h"

namespace pf {

namespace {

using ui_detail::ResourceStatement;
using ui_detail::ResourceToken;

struct Store {
  std::map<int32_t, std::vector<MenuTemplateItem>> menus;
  std::map<int32_t, AcceleratorTable> accelerators;
  std::map<int32_t, DialogTemplate> dialogs;
  std::map<int32_t, std::string> strings;
  std::map<int32_t, IconImage> icons;
  std::vector<std::string> errors;
};

// Takes the whole token or nothing: "7" and "-1" pass, while "7x", "+7" and a number too large for
// int32_t fail. Quoted digits fail too, so a text cannot stand where a number belongs.
bool ParseInt(const ResourceToken& token, int32_t& out) {
  if (token.quoted || token.text.empty()) return false;
  const char* begin = token.text.data();
  const char* end = begin + token.text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end;
}

std::string Where(const char* file, const ResourceStatement& s) {
  return std::string(file) + " line " + std::to_string(s.line) + ": ";
}

// Calls itself for a popup, whose children the parser has gathered because "popup" is among the
// openers of menus.txt. The parser's nesting limit also bounds this recursion.
bool ReadMenuItems(const char* file, const std::vector<ResourceStatement>& lines, std::vector<MenuTemplateItem>& out,
                   std::string& error) {
  for (const ResourceStatement& s : lines) {
    const std::string& word = s.tokens[0].text;
    MenuTemplateItem item;
    if (word == "separator" && s.tokens.size() == 1) {
      item.kind = MenuTemplateItem::Kind::kSeparator;
    } else if (word == "popup" && s.tokens.size() == 2 && s.tokens[1].quoted) {
      item.kind = MenuTemplateItem::Kind::kPopup;
      item.text_utf8 = s.tokens[1].text;
      if (!ReadMenuItems(file, s.children, item.items, error)) return false;
    } else if (word == "item" && s.tokens.size() >= 3 && s.tokens[2].quoted) {
      int32_t id = 0;
      // The range is checked on the 32-bit value, since the cast to uint16_t below would turn
      // 65537 into 1. 0 is refused because popups and separators carry it.
      if (!ParseInt(s.tokens[1], id) || id <= 0 || id > 0xFFFF) {
        error = Where(file, s) + "a command id from 1 to 65535 is needed";
        return false;
      }
      item.id = static_cast<uint16_t>(id);
      item.text_utf8 = s.tokens[2].text;
      for (size_t i = 3; i < s.tokens.size(); ++i) {
        if (s.tokens[i].text != "grayed") {
          error = Where(file, s) + "unknown item flag \"" + s.tokens[i].text + "\"";
          return false;
        }
        item.grayed = true;
      }
    } else {
      error = Where(file, s) + "expected item, popup or separator";
      return false;
    }
    out.push_back(std::move(item));
  }
  return true;
}

bool ReadMenus(const char* file, const std::vector<ResourceStatement>& top, Store& store, std::string& error) {
  for (const ResourceStatement& s : top) {
    int32_t id = 0;
    if (s.tokens[0].text != "menu" || s.tokens.size() != 2 || !ParseInt(s.tokens[1], id)) {
      error = Where(file, s) + "expected \"menu <id>\"";
      return false;
    }
    // The map entry is made on first sight, so a second block with the same id adds its items
    // after those of the first.
    if (!ReadMenuItems(file, s.children, store.menus[id], error)) return false;
  }
  return true;
}

// "Alt+F4", "Ctrl+Shift+A", "Enter".
bool ParseKey(std::string_view text, Accelerator& out) {
  // "Ctrl+Shift+A" loses "Ctrl+" and then "Shift+", each setting its bit, until "A" is left as the
  // key. "Alt+" leaves an empty text, which matches no key below and fails.
  out.modifiers = 0;
  for (;;) {
    const size_t plus = text.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view mod = text.substr(0, plus);
    if (mod == "Alt") {
      out.modifiers |= Accelerator::kAlt;
    } else if (mod == "Ctrl") {
      out.modifiers |= Accelerator::kControl;
    } else if (mod == "Shift") {
      out.modifiers |= Accelerator::kShift;
    } else {
      return false;
    }
    text.remove_prefix(plus + 1);
  }
  if (text == "Enter") {
    out.key = VK_RETURN;
  } else if (text == "Escape") {
    out.key = VK_ESCAPE;
  } else if (text == "Space") {
    out.key = VK_SPACE;
  } else if (text.size() >= 2 && text[0] == 'F') {
    // "F5" gives n = 5 and the key VK_F1 + 4. The branch wants two characters so that a lone "F"
    // goes on to the letter case.
    int32_t n = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
    if (ec != std::errc() || ptr != text.data() + text.size() || n < 1 || n > 24) return false;
    out.key = static_cast<uint16_t>(VK_F1 + n - 1);
  } else if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'))) {
    // The virtual-key codes of A to Z and 0 to 9 equal their ASCII codes, so the character serves
    // as the key. Lower-case letters are refused, as their codes belong to other keys.
    out.key = static_cast<uint16_t>(text[0]);
  } else {
    return false;
  }
  return true;
}

bool ReadAccelerators(const char* file, const std::vector<ResourceStatement>& top, Store& store, std::string& error) {
  for (const ResourceStatement& s : top) {
    int32_t id = 0;
    if (s.tokens[0].text != "accelerators" || s.tokens.size() != 2 || !ParseInt(s.tokens[1], id)) {
      error = Where(file, s) + "expected \"accelerators <id>\"";
      return false;
    }
    AcceleratorTable& table = store.accelerators[id];
    for (const ResourceStatement& k : s.children) {
      Accelerator a;
      int32_t command = 0;
      if (k.tokens[0].text != "key" || k.tokens.size() != 3 || !ParseKey(k.tokens[1].text, a) ||
          !ParseInt(k.tokens[2], command) || command <= 0 || command > 0xFFFF) {
        error = Where(file, k) + "expected \"key <keys> <command>\"";
        return false;
      }
      a.command = static_cast<uint16_t>(command);
      table.push_back(a);
    }
  }
  return true;
}

// Leaves out alone when no word matches; ReadControl then rejects the whole line.
bool ControlKindOf(std::string_view word, ControlKind& out) {
  static const std::pair<std::string_view, ControlKind> kKinds[] = {
      {"label", ControlKind::kStatic},      {"group", ControlKind::kGroupBox},
      {"button", ControlKind::kPushButton}, {"default", ControlKind::kDefaultButton},
      {"check", ControlKind::kCheckBox},    {"radio", ControlKind::kRadioButton},
      {"edit", ControlKind::kEdit},         {"list", ControlKind::kListBox},
      {"combo", ControlKind::kComboBox},    {"slider", ControlKind::kTrackBar},
      {"progress", ControlKind::kProgress}, {"listview", ControlKind::kListView},
      {"updown", ControlKind::kUpDown},     {"ipaddress", ControlKind::kIpAddress},
      {"tree", ControlKind::kTreeView},     {"tab", ControlKind::kTab},
      {"owner", ControlKind::kOwnerDrawn},
  };
  for (const auto& [name, kind] : kKinds) {
    if (word == name) {
      out = kind;
      return true;
    }
  }
  return false;
}

bool ReadControl(const char* file, const ResourceStatement& s, ControlTemplate& c, std::string& error) {
  // kind id "text" x y width height flag...
  int32_t v[5] = {};
  // The token count is tested first, so tokens 0 to 6 exist when they are read. v takes id, x, y,
  // width and height in that order; the id may be -1, and both sides must be above zero.
  if (s.tokens.size() < 7 || !ControlKindOf(s.tokens[0].text, c.kind) || !s.tokens[2].quoted ||
      !ParseInt(s.tokens[1], v[0]) || !ParseInt(s.tokens[3], v[1]) || !ParseInt(s.tokens[4], v[2]) ||
      !ParseInt(s.tokens[5], v[3]) || !ParseInt(s.tokens[6], v[4]) || v[0] < -1 || v[0] > 0xFFFF || v[3] <= 0 ||
      v[4] <= 0) {
    error = Where(file, s) + "expected \"<kind> <id> \\\"text\\\" <x> <y> <width> <height> [flags]\"";
    return false;
  }
  c.id = v[0];
  c.text_utf8 = s.tokens[2].text;
  // The line gives a size but the RECT wants edges: x 10, y 20, width 50 and height 14 become left
  // 10, top 20, right 60, bottom 34.
  c.dlu = RECT{v[1], v[2], v[1] + v[3], v[2] + v[4]};
  for (size_t i = 7; i < s.tokens.size(); ++i) {
    const std::string& flag = s.tokens[i].text;
    int32_t limit = 0, tip = 0;
    if (flag == "disabled") {
      c.disabled = true;
    } else if (flag == "hidden") {
      c.hidden = true;
    } else if (flag == "readonly") {
      c.read_only = true;
    } else if (flag == "multiline") {
      c.multiline = true;
    } else if (flag == "newgroup") {
      c.new_group = true;
    } else if (flag == "sorted") {
      c.sorted = true;
    } else if (flag == "single") {
      c.single_selection = true;
    } else if (flag == "multiple") {
      c.multiple = true;
    } else if (flag == "reversed") {
      // rfind from position 0 can match only at the start, which makes it a prefix test;
      // "limit=12" then leaves "12" for ParseInt. A value that fails, such as "limit=0", falls
      // through and is reported as an unknown flag.
      c.reversed = true;
    } else if (flag.rfind("limit=", 0) == 0 && ParseInt(ResourceToken{flag.substr(6), false}, limit) && limit > 0) {
      c.limit = static_cast<uint32_t>(limit);
    } else if (flag.rfind("tip=", 0) == 0 && ParseInt(ResourceToken{flag.substr(4), false}, tip) && tip >= 0) {
      c.tip_id = tip;
    } else {
      error = Where(file, s) + "unknown control flag \"" + flag + "\"";
      return false;
    }
  }
  return true;
}

bool ReadDialogs(const char* file, const std::vector<ResourceStatement>& top, Store& store, std::string& error) {
  for (const ResourceStatement& s : top) {
    // dialog id "caption" width height flag...
    DialogTemplate d;
    if (s.tokens[0].text != "dialog" || s.tokens.size() < 5 || !ParseInt(s.tokens[1], d.id) || !s.tokens[2].quoted ||
        !ParseInt(s.tokens[3], d.width_dlu) || !ParseInt(s.tokens[4], d.height_dlu) || d.width_dlu <= 0 ||
        d.height_dlu <= 0) {
      error = Where(file, s) + "expected \"dialog <id> \\\"caption\\\" <width> <height> [flags]\"";
      return false;
    }
    d.caption_utf8 = s.tokens[2].text;
    for (size_t i = 5; i < s.tokens.size(); ++i) {
      if (s.tokens[i].text == "modeless") {
        d.modeless = true;
      } else if (s.tokens[i].text == "noclose") {
        d.close_box = false;
      } else {
        error = Where(file, s) + "unknown dialog flag \"" + s.tokens[i].text + "\"";
        return false;
      }
    }
    for (const ResourceStatement& line : s.children) {
      ControlTemplate c;
      if (!ReadControl(file, line, c, error)) return false;
      d.controls.push_back(std::move(c));
    }
    // The dialog enters the store only after all its controls were read, so a rejected one is not
    // left there half filled. A later block with the same id replaces the earlier one.
    store.dialogs[d.id] = std::move(d);
  }
  return true;
}

bool ReadStrings(const char* file, const std::vector<ResourceStatement>& top, Store& store, std::string& error) {
  for (const ResourceStatement& s : top) {
    int32_t id = 0;
    if (s.tokens.size() != 3 || s.tokens[0].text != "string" || !ParseInt(s.tokens[1], id) || !s.tokens[2].quoted) {
      error = Where(file, s) + "expected \"string <id> \\\"text\\\"\"";
      return false;
    }
    // A repeated id keeps the last text.
    store.strings[id] = s.tokens[2].text;
  }
  return true;
}

bool ReadIcons(const char* file, const std::vector<ResourceStatement>& top, Store& store, std::string& error) {
  for (const ResourceStatement& s : top) {
    int32_t id = 0;
    IconImage icon;
    if (!ui_detail::ReadIconBlock(s, id, icon, error)) {
      // ReadIconBlock begins its message with "line"; with the file name in front it reads like
      // those made by Where.
      error = std::string(file) + " " + error;
      return false;
    }
    store.icons[id] = std::move(icon);
  }
  return true;
}

struct Kind {
  const char* file;
  std::vector<std::string_view> openers;
  bool (*read)(const char*, const std::vector<ResourceStatement>&, Store&, std::string&);
};

// call_once makes other threads wait until the first caller has finished loading, so none sees a
// partly filled store. Later calls just return it.
const Store& TheStore() {
  static Store store;
  static std::once_flag once;
  std::call_once(once, [] {
    const Kind kinds[] = {
        {"menus.txt", {"menu", "popup"}, ReadMenus}, {"accelerators.txt", {"accelerators"}, ReadAccelerators},
        {"dialogs.txt", {"dialog"}, ReadDialogs},    {"strings.txt", {}, ReadStrings},
        {"icons.txt", {"icon"}, ReadIcons},
    };
    for (const Kind& kind : kinds) {
      const ui_detail::EmbeddedResourceFile* found = nullptr;
      for (const auto& f : ui_detail::EmbeddedResourceFiles()) {
        if (std::string_view(f.name) == kind.file) found = &f;
      }
      if (!found) {
        // A file that is not there is recorded and skipped, and lookups of its kind then find
        // nothing.
        store.errors.push_back(std::string(kind.file) + ": not built in");
        continue;
      }
      std::vector<ResourceStatement> top;
      std::string error;
      if (!ui_detail::ParseResourceText(found->text, kind.openers, top, error) ||
          !kind.read(kind.file, top, store, error)) {
        store.errors.push_back(error.rfind(kind.file, 0) == 0 ? error : std::string(kind.file) + ": " + error);
      }
    }
  });
  return store;
}

// Goes depth first, a popup's own text before those of its items. Separators add an empty text.
void CollectMenuTexts(const std::vector<MenuTemplateItem>& items, std::vector<std::string_view>& out) {
  for (const MenuTemplateItem& item : items) {
    out.push_back(item.text_utf8);
    CollectMenuTexts(item.items, out);
  }
}

}  // namespace

const std::vector<MenuTemplateItem>* FindMenuTemplate(int32_t id) {
  const Store& s = TheStore();
  auto it = s.menus.find(id);
  return it == s.menus.end() ? nullptr : &it->second;
}

const AcceleratorTable* FindAcceleratorTable(int32_t id) {
  const Store& s = TheStore();
  auto it = s.accelerators.find(id);
  return it == s.accelerators.end() ? nullptr : &it->second;
}

const DialogTemplate* FindDialogTemplate(int32_t id) {
  const Store& s = TheStore();
  auto it = s.dialogs.find(id);
  return it == s.dialogs.end() ? nullptr : &it->second;
}

const IconImage* FindIconResource(int32_t id) {
  const Store& s = TheStore();
  auto it = s.icons.find(id);
  return it == s.icons.end() ? nullptr : &it->second;
}

// Hands out a copy, unlike the lookups above, and leaves utf8 untouched when the id is unknown.
bool FindStringResource(int32_t id, std::string& utf8) {
  const Store& s = TheStore();
  auto it = s.strings.find(id);
  if (it == s.strings.end()) return false;
  utf8 = it->second;
  return true;
}

// Loads the store if nothing has done so yet, so the answer covers each kind.
std::vector<std::string> ResourceLoadErrors() { return TheStore().errors; }

// The views point into the store and are not copies. Accelerator tables and icons are not visited,
// and a text used twice is listed twice.
std::vector<std::string_view> AllResourceTexts() {
  const Store& s = TheStore();
  std::vector<std::string_view> out;
  for (const auto& [id, items] : s.menus) CollectMenuTexts(items, out);
  for (const auto& [id, d] : s.dialogs) {
    out.push_back(d.caption_utf8);
    for (const ControlTemplate& c : d.controls) out.push_back(c.text_utf8);
  }
  for (const auto& [id, text] : s.strings) out.push_back(text);
  return out;
}

}  // namespace pf
