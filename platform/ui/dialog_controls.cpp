// The controls of dialogs: their messages, carried out on their state.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/os/ascii_case.h"
#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace pf::ui_detail {

namespace {

// A text handed over as a NUL-terminated CP932 string in lParam.
std::string_view TextParam(LPARAM lParam) {
  // A null lParam reads as an empty text, so an item added with null gets an empty string. The
  // view points into the sender's memory and is copied wherever the text has to outlast the
  // message.
  const char* text = reinterpret_cast<const char*>(lParam);
  return text ? std::string_view(text) : std::string_view();
}

// Copies into a caller's buffer of `size` bytes (NUL included); the length
// copied.
LRESULT CopyOut(const std::string& text, char* buffer, size_t size) {
  // Size zero is turned away first because size - 1 would wrap round to a huge count and leave no
  // room for the NUL.
  if (!buffer || size == 0) return 0;
  // A longer text is cut to fit: "abcdef" into 4 bytes gives "abc" and returns 3.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// The list messages shared by list boxes and drop-down lists, under the lock.
// `handled` false for messages that are not list messages.
LRESULT ListMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam, bool& handled) {
  const bool combo = c.kind == ControlKind::kComboBox;
  const LRESULT err = combo ? CB_ERR : LB_ERR;
  const int64_t count = static_cast<int64_t>(c.items.size());
  // Going through intptr_t keeps a wParam of -1 negative, so `valid` turns it down and
  // CB_FINDSTRING can take it as "from the start".
  const int64_t index = static_cast<int64_t>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  handled = true;
  // List boxes and drop-down lists number the same operation differently, so each test picks the
  // constant of the control's own kind; a list box message sent to a drop-down list ends up
  // unhandled.
  auto is = [&](WindowMessage list_message, WindowMessage combo_message) {
    return message == (combo ? combo_message : list_message);
  };
  if (is(LB_ADDSTRING, CB_ADDSTRING) || is(LB_INSERTSTRING, CB_INSERTSTRING)) {
    ControlItem item;
    item.cp932 = std::string(TextParam(lParam));
    item.utf8 = SjisToUtf8Lossy(item.cp932);
    size_t at = c.items.size();
    // An index equal to count is allowed here, unlike in `valid`, and appends.
    if (is(LB_INSERTSTRING, CB_INSERTSTRING) && index >= 0 && index <= count) {
      at = static_cast<size_t>(index);
    } else if (c.sorted) {
      // The order is that of the CP932 bytes, so "B" comes before "a". upper_bound puts an equal
      // text after those already there: "b" added to "a", "b", "c" lands at 2.
      at = static_cast<size_t>(
          std::upper_bound(c.items.begin(), c.items.end(), item,
                           [](const ControlItem& a, const ControlItem& b) { return a.cp932 < b.cp932; }) -
          c.items.begin());
    }
    c.items.insert(c.items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
    // Keeps the same item selected: with selection 2, an insert at 1 makes it 3 and an insert at 5
    // leaves it. The comparison is signed so that -1, no selection, stays below every position.
    if (c.selection >= static_cast<int32_t>(at)) ++c.selection;
    return static_cast<LRESULT>(at);
  }
  if (is(LB_DELETESTRING, CB_DELETESTRING)) {
    if (!valid) return err;
    c.items.erase(c.items.begin() + index);
    // Deleting the selected item leaves none selected, and -1 then fails the next test. A
    // selection of 4 becomes 3 when item 2 goes.
    if (c.selection == index) c.selection = -1;
    if (c.selection > index) --c.selection;
    return static_cast<LRESULT>(c.items.size());
  }
  if (is(LB_RESETCONTENT, CB_RESETCONTENT)) {
    c.items.clear();
    c.selection = -1;
    return 0;
  }
  if (is(LB_GETCOUNT, CB_GETCOUNT)) return static_cast<LRESULT>(count);
  if (!combo && c.multiple) {
    if (message == LB_SETSEL) {
      // The item comes in lParam and the on/off state in wParam, the other way round from the
      // messages that take `index`. Item -1 means every item, which succeeds on an empty list too.
      const int64_t item = static_cast<int64_t>(lParam);
      if (item != -1 && (item < 0 || item >= count)) return LB_ERR;
      for (int64_t i = 0; i < count; ++i)
        if (item == -1 || i == item) c.items[static_cast<size_t>(i)].selected = wParam != 0;
      return 0;
    }
    if (message == LB_GETSEL) return valid ? (c.items[static_cast<size_t>(index)].selected ? 1 : 0) : LB_ERR;
    if (message == LB_GETSELCOUNT)
      return std::count_if(c.items.begin(), c.items.end(), [](const ControlItem& item) { return item.selected; });
  }
  if (is(LB_GETCURSEL, CB_GETCURSEL)) return c.selection;
  if (is(LB_SETCURSEL, CB_SETCURSEL)) {
    // An index outside the list clears the selection and still answers with the error value, so a
    // caller that clears with -1 gets `err` back.
    if (!valid) {
      c.selection = -1;
      return err;
    }
    c.selection = static_cast<int32_t>(index);
    return c.selection;
  }
  if (is(LB_GETTEXT, CB_GETLBTEXT)) {
    if (!valid) return err;
    const std::string& t = c.items[static_cast<size_t>(index)].cp932;
    // The caller's buffer holds the text: the length is asked first.
    return CopyOut(t, reinterpret_cast<char*>(lParam), t.size() + 1);
  }
  if (is(LB_GETTEXTLEN, CB_GETLBTEXTLEN)) {
    return valid ? static_cast<LRESULT>(c.items[static_cast<size_t>(index)].cp932.size()) : err;
  }
  if (is(LB_GETITEMDATA, CB_GETITEMDATA)) return valid ? c.items[static_cast<size_t>(index)].data : err;
  if (is(LB_SETITEMDATA, CB_SETITEMDATA)) {
    if (!valid) return err;
    c.items[static_cast<size_t>(index)].data = lParam;
    return 0;
  }
  if (combo && message == CB_FINDSTRING) {
    // The first item after `index` (from the start for -1) whose text begins
    // with the prefix, ignoring case; the search goes round once.
    const std::string_view prefix = TextParam(lParam);
    // Without items the modulo below would divide by zero.
    if (count == 0) return err;
    // With 4 items and index 1 the order is 2, 3, 0, 1, so the item given is tried last. Index 3
    // gives start 4, which the modulo turns into 0.
    const int64_t start = (index >= -1 && index < count) ? index + 1 : 0;
    for (int64_t n = 0; n < count; ++n) {
      const int64_t i = (start + n) % count;
      if (StartsWithIgnoringAsciiCase(c.items[static_cast<size_t>(i)].cp932, prefix)) return static_cast<LRESULT>(i);
    }
    return err;
  }
  handled = false;
  return 0;
}

// Text messages are answered first, for all kinds alike, and the rest by kind; what a kind doesn't
// know gets 0. This runs under the table lock and so may not send messages: it leaves
// `notify_change` and `buddy_text` for ControlWindowProc to act on after unlocking.
LRESULT ControlMessage(DialogTable& t, ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam,
                       bool& notify_change, std::string& buddy_text) {
  switch (message) {
    case WM_SETTEXT:
      if (c.kind == ControlKind::kIpAddress) return ParseIpAddressText(c, TextParam(lParam)) ? 1 : 0;
      SetControlText(c, TextParam(lParam));
      // Set even when the new text equals the old one, so a dialog that mirrors two edit fields
      // into each other has to stop the exchange itself.
      notify_change = c.kind == ControlKind::kEdit;
      return 1;
    case WM_GETTEXT: return CopyOut(c.cp932, reinterpret_cast<char*>(lParam), static_cast<size_t>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(c.cp932.size());
    default: break;
  }
  switch (c.kind) {
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
    case ControlKind::kPushButton:
    case ControlKind::kDefaultButton:
      if (message == BM_GETCHECK) return c.checked ? BST_CHECKED : BST_UNCHECKED;
      if (message == BM_SETCHECK) {
        // Push buttons accept the message but keep their state. Checking a radio button here does
        // not uncheck the others of its group.
        if (c.kind == ControlKind::kCheckBox || c.kind == ControlKind::kRadioButton) c.checked = wParam == BST_CHECKED;
        return 0;
      }
      return 0;
    case ControlKind::kEdit:
      if (message == EM_LIMITTEXT) {
        // The cap is applied before the cast, so a wParam wider than 32 bits becomes a large limit
        // instead of wrapping to a small one.
        c.limit = static_cast<uint32_t>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
        return 0;
      }
      if (message == EM_SETREADONLY) {
        c.read_only = wParam != 0;
        return 1;
      }
      if (message == EM_LINESCROLL) return 1;
      return 0;
    case ControlKind::kListBox:
    case ControlKind::kComboBox: {
      bool handled = false;
      const LRESULT r = ListMessage(c, message, wParam, lParam, handled);
      return handled ? r : 0;
    }
    case ControlKind::kTrackBar:
      if (message == TBM_GETPOS) return c.position;
      if (message == TBM_GETRANGEMIN) return c.range_min;
      if (message == TBM_GETRANGEMAX) return c.range_max;
      if (message == TBM_SETRANGE) {
        // Both ends are signed 16-bit halves of lParam: a low word of 0xFFF6 means -10, which
        // without the int16_t cast would read as 65526.
        c.range_min = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
        c.range_max = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
        // std::clamp needs its bounds in order, so 100..0 is stored as 0..100 before the position
        // is fitted in.
        if (c.range_max < c.range_min) std::swap(c.range_min, c.range_max);
        c.position = std::clamp(c.position, c.range_min, c.range_max);
        return 0;
      }
      if (message == TBM_SETPOS) {
        c.position = std::clamp(static_cast<int32_t>(lParam), c.range_min, c.range_max);
        return 0;
      }
      return 0;
    case ControlKind::kProgress:
      if (message == PBM_SETRANGE) {
        // The old range is packed, low end in the low word, before the new one overwrites it. The
        // ends read below are unsigned words, unlike those of the track bar.
        const int32_t previous = MAKELPARAM(c.range_min, c.range_max);
        c.range_min = LOWORD(static_cast<uintptr_t>(lParam));
        c.range_max = HIWORD(static_cast<uintptr_t>(lParam));
        if (c.range_max < c.range_min) std::swap(c.range_min, c.range_max);
        return previous;
      }
      if (message == PBM_SETPOS) {
        const int32_t previous = c.position;
        c.position = std::clamp(static_cast<int32_t>(wParam), c.range_min, c.range_max);
        return previous;
      }
      return 0;
    case ControlKind::kListView: return ListViewMessage(c, message, wParam, lParam);
    case ControlKind::kUpDown: return UpDownMessage(t, c, message, wParam, lParam, buddy_text);
    case ControlKind::kIpAddress: return IpAddressMessage(c, message, wParam, lParam);
    case ControlKind::kTreeView: return TreeViewMessage(c, message, wParam, lParam);
    case ControlKind::kTab: return TabMessage(c, message, wParam, lParam);
    default: return 0;
  }
}

}  // namespace

// Both forms are replaced together, since messages read the CP932 one and drawing the UTF-8 one.
// No EN_CHANGE comes from here; only WM_SETTEXT asks for it.
void SetControlText(ControlState& c, std::string_view cp932) {
  c.cp932 = std::string(cp932);
  c.utf8 = SjisToUtf8Lossy(c.cp932);
}

void SetControlTextUtf8(ControlState& c, std::string_view utf8) {
  c.cp932 = Utf8ToSjisLossy(utf8);
  c.utf8 = std::string(utf8);
}

// Works in two stages: the state is changed under the lock, then the messages that follow from it
// are sent without it. The mutex is not recursive, and a message to the buddy field comes back
// into this procedure, so sending under the lock would deadlock.
LRESULT ControlWindowProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    // Only owner-drawn controls have a look of their own to ask for; the
    // view draws the others from their state.
    ValidateRect(hwnd);
    PaintOwnerDrawn(hwnd);
    return 0;
  }
  DialogTable& t = Dialogs();
  bool notify_change = false;
  std::string buddy_text;
  HWND buddy = 0;
  HWND dialog = 0;
  int32_t id = 0;
  LRESULT result = 0;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.controls.find(hwnd);
    // A window can get messages while the table has no entry for it, as after WM_NCDESTROY has
    // erased it.
    if (it == t.controls.end()) {
      if (message == WM_DESTROY || message == WM_NCDESTROY || message == WM_CREATE) return 0;
      return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
      // Its tooltip forgets it.
      auto tip = t.tooltips.find(it->second.tip_window);
      if (tip != t.tooltips.end()) std::erase(tip->second.tools, hwnd);
      t.controls.erase(it);
      return 0;
    }
    result = ControlMessage(t, it->second, message, wParam, lParam, notify_change, buddy_text);
    // Copied out because another thread may change or erase the entry once the lock is gone.
    dialog = it->second.dialog;
    id = it->second.id;
    buddy = it->second.buddy;
  }
  // The buddy field shows the position an up-down was given.
  if (!buddy_text.empty() && IsWindow(buddy)) {
    SendMessage(buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(buddy_text.c_str()));
  }
  // An edit field tells its dialog of every new text, set by a program or
  // typed, as the dialogs that mirror one field into another expect.
  if (notify_change) {
    // Sent after the new text is stored, so a dialog that answers by reading the field gets that
    // text.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, static_cast<int>(EN_CHANGE)), static_cast<LPARAM>(hwnd));
  }
  return result;
}

const char* ControlClassName(ControlKind kind) {
  // In the order of ControlKind.
  static const char* const kNames[] = {"#static", "#group",     "#button", "#default", "#check",    "#radio",
                                       "#edit",   "#list",      "#combo",  "#slider",  "#progress", "#listview",
                                       "#updown", "#ipaddress", "#tree",   "#tab",     "#owner"};
  // Catches a kind added without a name, but not names in the wrong order.
  static_assert(std::size(kNames) == static_cast<size_t>(ControlKind::kOwnerDrawn) + 1);
  static std::once_flag once;
  // Threads that arrive during the first call wait for it, so a name is returned only after its
  // class is registered. All classes share one procedure, which tells kinds apart by ControlState.
  std::call_once(once, [] {
    for (const char* name : kNames) {
      WindowClass cls;
      cls.name = name;
      cls.procedure = ControlWindowProc;
      RegisterClass(cls);
    }
  });
  return kNames[static_cast<size_t>(kind)];
}

}  // namespace pf::ui_detail
