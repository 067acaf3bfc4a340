// The list view in report mode: its messages on the control's state, and
// what a player's clicks and scrolling do.
#include "platform/ui/list_view.h"

#include <algorithm>
#include <cstring>

#include "platform/os/ascii_case.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/message.h"

namespace pf::ui_detail {

namespace {

// Keeps the text twice: the CP932 bytes, which reads and searches use, and a UTF-8 copy made from
// them. A null pointer gives an empty cell.
ControlItem Cell(const char* cp932) {
  ControlItem item;
  item.cp932 = cp932 ? cp932 : "";
  item.utf8 = SjisToUtf8Lossy(item.cp932);
  return item;
}

// Cuts the text to size - 1 bytes and always ends it with a zero when there is a buffer. Returns
// the bytes copied without that zero: "abcdef" into 4 bytes gives "abc" and 3.
LRESULT CopyText(const std::string& text, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Rows that fit under the header.
int32_t VisibleRows(const ControlState& c) {
  // Only whole rows count: a height of 100 gives (100 - 20) / 16 = 5. The minimum of 1 keeps the
  // scrolling arithmetic valid for a control too small for any row.
  return std::max(1, (c.rect.height() - kListViewHeaderHeight) / kListViewRowHeight);
}

// Keeps the last page full: with 10 rows and 5 visible, top_row is at most 5. When all rows fit it
// is 0. To be called after top_row moves or rows are removed.
void ClampTop(ControlState& c) {
  const int32_t last = std::max(0, static_cast<int32_t>(c.rows.size()) - VisibleRows(c));
  c.top_row = std::clamp(c.top_row, 0, last);
}

bool EqualNoCase(std::string_view a, std::string_view b, bool prefix) {
  return prefix ? StartsWithIgnoringAsciiCase(a, b) : EqualIgnoringAsciiCase(a, b);
}

// Changes only the bits in mask: a row with state 3, given state 0 and mask 2, ends with 1. The
// caller must pass a row that exists.
void SetState(ControlState& c, size_t row, UINT state, UINT mask) {
  // The other rows lose the selection only when this call sets it; clearing it on one row leaves
  // the rest alone.
  if (c.single_selection && (mask & state & LVIS_SELECTED)) {
    for (auto& r : c.rows) r.state &= ~LVIS_SELECTED;
  }
  // Focus belongs to one row at a time, whether or not several may be selected.
  if (mask & state & LVIS_FOCUSED) {
    for (auto& r : c.rows) r.state &= ~LVIS_FOCUSED;
  }
  c.rows[row].state = (c.rows[row].state & ~mask) | (state & mask);
}

}  // namespace

// Carries out one list view message on the control's state. Depending on the message, index names
// a row or a column; messages that take the row from the LVITEM ignore it.
LRESULT ListViewMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  const int64_t count = static_cast<int64_t>(c.rows.size());
  // Read as signed, so that a wParam of -1 arrives as -1. LVM_GETNEXTITEM, LVM_FINDITEM and
  // LVM_SETITEMSTATE give that value a meaning of its own.
  const int64_t index = static_cast<int64_t>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  switch (message) {
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(count);
    case LVM_INSERTCOLUMN: {
      const auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!col || index < 0) return -1;
      ListViewColumn column;
      if (col->mask & LVCF_TEXT) {
        const ControlItem text = Cell(col->pszText);
        column.cp932 = text.cp932;
        column.utf8 = text.utf8;
      }
      if (col->mask & LVCF_WIDTH) column.width = std::max(0, col->cx);
      if (col->mask & LVCF_FMT) column.format = col->fmt;
      // An index past the end appends, so the caller should use the returned position and not the
      // one it asked for.
      const size_t at = std::min(static_cast<size_t>(index), c.columns.size());
      c.columns.insert(c.columns.begin() + static_cast<ptrdiff_t>(at), std::move(column));
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
      if (index < 0 || static_cast<size_t>(index) >= c.columns.size()) return 0;
      c.columns.erase(c.columns.begin() + index);
      for (auto& row : c.rows) {
        // Rows hold only the cells that were set, so a short row may have none for this column.
        if (static_cast<size_t>(index) < row.cells.size()) row.cells.erase(row.cells.begin() + index);
      }
      return 1;
    case LVM_GETCOLUMN: {
      auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
      if (!col || index < 0 || static_cast<size_t>(index) >= c.columns.size()) return 0;
      const ListViewColumn& column = c.columns[static_cast<size_t>(index)];
      if (col->mask & LVCF_TEXT) CopyText(column.cp932, col->pszText, col->cchTextMax);
      if (col->mask & LVCF_WIDTH) col->cx = column.width;
      if (col->mask & LVCF_FMT) col->fmt = column.format;
      return 1;
    }
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && static_cast<size_t>(index) < c.columns.size() ? c.columns[static_cast<size_t>(index)].width
                                                                         : 0;
    case LVM_SETCOLUMNWIDTH:
      if (index < 0 || static_cast<size_t>(index) >= c.columns.size()) return 0;
      // The width is the signed low word of lParam; a negative one becomes 0.
      c.columns[static_cast<size_t>(index)].width = std::max(0, static_cast<int32_t>(GET_X_LPARAM(lParam)));
      return 1;
    case LVM_INSERTITEM: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      // A new row is made by its item, never by a sub-item.
      if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
      ListViewRow row;
      // The first cell is made even when the item brings no text, so a new row always has one.
      row.cells.push_back(Cell((item->mask & LVIF_TEXT) ? item->pszText : nullptr));
      if (item->mask & LVIF_PARAM) row.data = item->lParam;
      const size_t at = std::min(static_cast<size_t>(item->iItem), c.rows.size());
      c.rows.insert(c.rows.begin() + static_cast<ptrdiff_t>(at), std::move(row));
      // Must come after the insertion: SetState needs the row in place, and may take selection or
      // focus from the others.
      if (item->mask & LVIF_STATE) SetState(c, at, item->state, item->stateMask);
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEM:
    case LVM_SETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      // LVM_SETITEM names its row inside the item, LVM_SETITEMTEXT in wParam.
      const int64_t row = message == LVM_SETITEM ? (item ? item->iItem : -1) : index;
      // The limit on the sub-item keeps the resize below to at most 256 cells.
      if (!item || row < 0 || row >= count || item->iSubItem < 0 || item->iSubItem > 255) return 0;
      ListViewRow& r = c.rows[static_cast<size_t>(row)];
      if (message == LVM_SETITEMTEXT || (item->mask & LVIF_TEXT)) {
        const size_t sub = static_cast<size_t>(item->iSubItem);
        // Cells are added on demand, and those skipped over stay empty: setting sub-item 3 on a
        // row with one cell also makes cells 1 and 2.
        if (r.cells.size() <= sub) r.cells.resize(sub + 1);
        r.cells[sub] = Cell(item->pszText);
      }
      // Data and state belong to the whole row, so a write to a sub-item leaves them alone.
      if (message == LVM_SETITEM && item->iSubItem == 0) {
        if (item->mask & LVIF_PARAM) r.data = item->lParam;
        if (item->mask & LVIF_STATE) SetState(c, static_cast<size_t>(row), item->state, item->stateMask);
      }
      return 1;
    }
    case LVM_GETITEM:
    case LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      const int64_t row = message == LVM_GETITEM ? (item ? item->iItem : -1) : index;
      if (!item || row < 0 || row >= count || item->iSubItem < 0) return 0;
      const ListViewRow& r = c.rows[static_cast<size_t>(row)];
      const size_t sub = static_cast<size_t>(item->iSubItem);
      const std::string empty;
      // A sub-item that was never set reads as empty text, not as a failure.
      const std::string& text = sub < r.cells.size() ? r.cells[sub].cp932 : empty;
      // This message returns the length copied, while LVM_GETITEM returns 1 for success.
      if (message == LVM_GETITEMTEXT) return CopyText(text, item->pszText, item->cchTextMax);
      if (item->mask & LVIF_TEXT) CopyText(text, item->pszText, item->cchTextMax);
      if (item->mask & LVIF_PARAM) item->lParam = r.data;
      if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
      return 1;
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      if (!item) return 0;
      if (index == -1) {  // every row
        for (size_t i = 0; i < c.rows.size(); ++i) {
          c.rows[i].state = (c.rows[i].state & ~item->stateMask) | (item->state & item->stateMask);
        }
        return 1;
      }
      if (!valid) return 0;
      SetState(c, static_cast<size_t>(index), item->state, item->stateMask);
      return 1;
    }
    case LVM_GETITEMSTATE:
      return valid ? static_cast<LRESULT>(c.rows[static_cast<size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(c.rows.begin(), c.rows.end(), [](const ListViewRow& r) { return r.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
      // The first row after `index` (from the start for -1) with the flags.
      const UINT flags = static_cast<UINT>(GET_X_LPARAM(lParam));
      // Each flag asked for must be present in the row's state. With neither flag, the next row
      // matches whatever its state, so the caller can step through the list by passing back the
      // last result.
      for (int64_t i = std::max<int64_t>(index + 1, 0); i < count; ++i) {
        const UINT state = c.rows[static_cast<size_t>(i)].state;
        if (((flags & LVNI_SELECTED) == 0 || (state & LVIS_SELECTED)) &&
            ((flags & LVNI_FOCUSED) == 0 || (state & LVIS_FOCUSED))) {
          return static_cast<LRESULT>(i);
        }
      }
      return -1;
    }
    case LVM_DELETEITEM:
      if (!valid) return 0;
      c.rows.erase(c.rows.begin() + index);
      // With fewer rows the old top may leave a gap at the bottom: 10 rows, 5 visible and top 5
      // become 9 rows and top 4.
      ClampTop(c);
      return 1;
    case LVM_DELETEALLITEMS:
      c.rows.clear();
      c.top_row = 0;
      return 1;
    case LVM_FINDITEM: {
      // By the item's text (whole, or its start with LVFI_PARTIAL, ignoring
      // ASCII case) or by its data, after row `index` (-1: from the start).
      const auto* find = reinterpret_cast<const LVFINDINFO*>(lParam);
      if (!find) return -1;
      for (int64_t i = std::max<int64_t>(index + 1, 0); i < count; ++i) {
        const ListViewRow& r = c.rows[static_cast<size_t>(i)];
        // A search by data takes precedence, and the text flags are then ignored.
        if (find->flags & LVFI_PARAM) {
          if (r.data == find->lParam) return static_cast<LRESULT>(i);
        } else if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz) {
          // Only the item's own text is compared, never its sub-items.
          if (EqualNoCase(r.cells.empty() ? std::string_view() : r.cells[0].cp932, find->psz,
                          (find->flags & LVFI_PARTIAL) != 0)) {
            return static_cast<LRESULT>(i);
          }
        }
      }
      return -1;
    }
    case LVM_HITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!hit) return -1;
      // Set to a miss first, so that each early return below leaves a complete answer in the
      // structure.
      hit->iItem = -1;
      hit->iSubItem = 0;
      hit->flags = LVHT_NOWHERE;
      const int32_t y = hit->pt.y - kListViewHeaderHeight;
      if (hit->pt.x < 0 || hit->pt.x >= c.rect.width() || y < 0 || hit->pt.y >= c.rect.height()) return -1;
      // A point at y 55 is 35 below the header, and 35 / 16 = 2, so it falls on the second row
      // after top_row.
      const int64_t row = c.top_row + y / kListViewRowHeight;
      if (row >= count) return -1;
      int32_t left = 0;
      for (size_t i = 0; i < c.columns.size(); ++i) {
        // left is the running left edge: with widths 100 and 50, x 120 falls in column 1. To the
        // right of the last column the row still counts as hit, with sub-item 0.
        if (hit->pt.x < left + c.columns[i].width) {
          hit->iSubItem = static_cast<int32_t>(i);
          break;
        }
        left += c.columns[i].width;
      }
      hit->iItem = static_cast<int32_t>(row);
      hit->flags = LVHT_ONITEMLABEL;
      return static_cast<LRESULT>(row);
    }
    case LVM_ENSUREVISIBLE:
      if (!valid) return 0;
      // Scrolls no further than needed: a row above the view becomes the top one, a row below it
      // the last visible one. With 5 visible, row 12 gives 12 - 5 + 1 = 8. A row already in view
      // moves nothing.
      if (index < c.top_row) c.top_row = static_cast<int32_t>(index);
      if (index >= c.top_row + VisibleRows(c)) c.top_row = static_cast<int32_t>(index) - VisibleRows(c) + 1;
      ClampTop(c);
      return 1;
    case LVM_SCROLL: {
      // lParam: pixels down; whole rows are scrolled.
      const int64_t rows = static_cast<int64_t>(lParam) / kListViewRowHeight;
      // Clamped in 64 bits before narrowing, so a very large distance cannot wrap. ClampTop then
      // applies the tighter limit of a full last page.
      c.top_row = static_cast<int32_t>(std::clamp<int64_t>(c.top_row + rows, 0, count));
      ClampTop(c);
      return 1;
    }
    case LVM_GETTOPINDEX: return c.top_row;
    default: return 0;
  }
}

// Applies a player's scroll, click or double click. The row number is checked against before, the
// state as it was ahead of this input, which also supplies the id and row data for the
// notifications. False means the input was not one for this control.
bool ListViewInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input) {
  using Kind = DialogInput::Kind;
  if (input.kind == Kind::kScroll) {
    WithControlState(control, [&](ControlState& c) {
      c.top_row += input.value;
      ClampTop(c);
    });
    return true;
  }
  if (input.kind != Kind::kSelect && input.kind != Kind::kDoubleClick) return false;
  if (input.value < 0 || static_cast<size_t>(input.value) >= before.rows.size()) return false;
  const size_t chosen = static_cast<size_t>(input.value);
  // A click selects the row alone: each row whose state changes is told of,
  // those that lose the selection first.
  std::vector<std::pair<size_t, UINT>> old_states;
  // States are changed for all rows here and the notifications sent afterwards, so the procedure
  // already finds the new selection when it is told of the first change.
  WithControlState(control, [&](ControlState& c) {
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const UINT old = c.rows[i].state;
      const UINT now = i == chosen ? (old | LVIS_SELECTED | LVIS_FOCUSED) : (old & ~(LVIS_SELECTED | LVIS_FOCUSED));
      // A click on a row that alone is selected and focused changes nothing, so only the click
      // itself is reported.
      if (old != now) old_states.emplace_back(i, old);
      c.rows[i].state = now;
    }
  });
  // Moves the clicked row to the end and keeps the others in order. If row 3 was selected and row
  // 1 is clicked, row 3 is told of first, then row 1.
  std::stable_partition(old_states.begin(), old_states.end(), [&](const auto& e) { return e.first != chosen; });
  for (const auto& [row, old] : old_states) {
    NMLISTVIEW n;
    n.hdr.code = LVN_ITEMCHANGED;
    n.iItem = static_cast<int32_t>(row);
    n.uOldState = old;
    // Must follow the same rule as the update above, or the procedure would be told a state the
    // row does not have.
    n.uNewState = row == chosen ? (old | LVIS_SELECTED | LVIS_FOCUSED) : (old & ~(LVIS_SELECTED | LVIS_FOCUSED));
    n.uChanged = LVIF_STATE;
    n.lParam = before.rows[row].data;
    SendNotify(dialog, control, before.id, n.hdr);
  }
  // Sent after the state changes, so a procedure that asks for the selection gets the clicked row.
  // Its point is the middle of the row: for row 3 with row 1 on top, y is 20 + 2 * 16 + 8 = 60,
  // and LVM_HITTEST turns that back into 1 + 40 / 16 = 3.
  NMLISTVIEW click;
  // A double click is reported by NM_DBLCLK alone; this call sends no NM_CLICK ahead of it.
  click.hdr.code = input.kind == Kind::kDoubleClick ? NM_DBLCLK : NM_CLICK;
  click.iItem = input.value;
  click.lParam = before.rows[chosen].data;
  // Where on the control the click fell: inside the row, as a procedure that
  // hit-tests the point finds it.
  click.ptAction =
      POINT{2, kListViewHeaderHeight + (input.value - before.top_row) * kListViewRowHeight + kListViewRowHeight / 2};
  SendNotify(dialog, control, before.id, click.hdr);
  return true;
}

}  // namespace pf::ui_detail
