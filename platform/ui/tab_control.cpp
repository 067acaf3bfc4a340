// The tab control: its tabs and selection, and a player's click on a tab.
#include "platform/ui/tab_control.h"

#include <algorithm>
#include <cstring>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog_state.h"

namespace pf::ui_detail {

// Works straight on the control's state and sends no notification, so a selection made with
// TCM_SETCURSEL is silent while one made through TabInput is announced. Index and count are
// compared as signed numbers so that a negative wParam fails the range check instead of turning
// into a huge index.
LRESULT TabMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  const int64_t count = static_cast<int64_t>(c.items.size());
  const int64_t index = static_cast<int64_t>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  switch (message) {
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(count);
    case TCM_INSERTITEM: {
      const auto* item = reinterpret_cast<const TCITEM*>(lParam);
      if (!item || index < 0) return -1;
      ControlItem tab;
      if ((item->mask & TCIF_TEXT) && item->pszText) tab.cp932 = item->pszText;
      tab.utf8 = SjisToUtf8Lossy(tab.cp932);
      if (item->mask & TCIF_PARAM) tab.data = item->lParam;
      // An index past the end appends instead of failing: with 3 tabs, index 10 gives 3, and 3 is
      // what the caller gets back.
      const size_t at = std::min(static_cast<size_t>(index), c.items.size());
      c.items.insert(c.items.begin() + static_cast<ptrdiff_t>(at), std::move(tab));
      // The first tab is selected; a tab put before the selected one keeps
      // the selection on the same tab.
      if (c.selection < 0) {
        c.selection = 0;
      } else if (c.selection >= static_cast<int32_t>(at)) {
        // With B selected in A, B, C (selection 1), an insert at 1 moves B to 2 and the selection
        // follows it.
        ++c.selection;
      }
      return static_cast<LRESULT>(at);
    }
    case TCM_SETITEM:
    case TCM_GETITEM: {
      auto* item = reinterpret_cast<TCITEM*>(lParam);
      if (!item || !valid) return 0;
      ControlItem& tab = c.items[static_cast<size_t>(index)];
      if (message == TCM_SETITEM) {
        if ((item->mask & TCIF_TEXT) && item->pszText) {
          tab.cp932 = item->pszText;
          tab.utf8 = SjisToUtf8Lossy(tab.cp932);
        }
        if (item->mask & TCIF_PARAM) tab.data = item->lParam;
        return 1;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // One byte of the caller's buffer is kept for the terminator: a cchTextMax of 5 takes at
        // most 4 bytes of text.
        const size_t n = std::min(tab.cp932.size(), static_cast<size_t>(item->cchTextMax) - 1);
        std::memcpy(item->pszText, tab.cp932.data(), n);
        item->pszText[n] = '\0';
      }
      if (item->mask & TCIF_PARAM) item->lParam = tab.data;
      return 1;
    }
    case TCM_DELETEITEM:
      if (!valid) return 0;
      c.items.erase(c.items.begin() + index);
      // The index stays put when the selected tab goes, so the tab after it becomes selected. If
      // it was the last of three (selection 2), two remain and the minimum gives 1; with none left
      // it is -1.
      if (c.selection == index)
        c.selection = c.items.empty() ? -1 : std::min<int32_t>(c.selection, static_cast<int32_t>(c.items.size()) - 1);
      else if (c.selection > index)
        --c.selection;
      return 1;
    case TCM_DELETEALLITEMS:
      c.items.clear();
      c.selection = -1;
      return 1;
    case TCM_GETCURSEL: return c.selection;
    case TCM_SETCURSEL: {
      if (!valid) return -1;
      const int32_t previous = c.selection;
      c.selection = static_cast<int32_t>(index);
      // This is also -1 when no tab was selected before, the same answer as for a bad index.
      return previous;
    }
    default: return 0;
  }
}

bool TabInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input) {
  if (input.kind != DialogInput::Kind::kSelect) return false;
  if (input.value < 0 || static_cast<size_t>(input.value) >= before.items.size()) return false;
  // A click on the tab already selected counts as handled, but the dialog hears nothing of it.
  if (input.value == before.selection) return true;
  NMHDR changing;
  changing.code = TCN_SELCHANGING;
  if (SendNotify(dialog, control, before.id, changing) != 0) return true;  // kept
  WithControlState(control, [&](ControlState& c) {
    // The dialog may have deleted tabs while it answered TCN_SELCHANGING, so the index is checked
    // again against the current state.
    if (static_cast<size_t>(input.value) < c.items.size()) c.selection = input.value;
  });
  NMHDR changed;
  changed.code = TCN_SELCHANGE;
  SendNotify(dialog, control, before.id, changed);
  return true;
}

}  // namespace pf::ui_detail
