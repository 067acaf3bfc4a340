// The tree control: items under items, their expansion and the selection,
// and what a player's clicks do.
#include "platform/ui/tree_view.h"

#include <algorithm>
#include <cstring>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog_state.h"

namespace pf::ui_detail {

namespace {

// A tree holds what a dialog shows; a runaway program is stopped well before
// memory is.
constexpr size_t kMaxNodes = 100000;

// Parent 0 means the top level, whose list lives outside the nodes. The pointer leads into the
// control's state, so it must not be used after the parent node is erased; an unknown parent gives
// null.
std::vector<intptr_t>* Siblings(ControlState& c, intptr_t parent) {
  if (parent == 0) return &c.roots;
  auto it = c.nodes.find(parent);
  return it == c.nodes.end() ? nullptr : &it->second.children;
}

// Fills in the handle, data and state, never the text. For handle 0 or an item that is gone, only
// hItem is set and the mask stays 0, which is how a notification shows that there was no old
// selection.
void Describe(const ControlState& c, intptr_t handle, TVITEM& out) {
  out = TVITEM{};
  out.hItem = handle;
  auto it = c.nodes.find(handle);
  if (it == c.nodes.end()) return;
  out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  out.lParam = it->second.data;
  out.state = (it->second.expanded ? TVIS_EXPANDED : 0) | (c.selection == handle ? TVIS_SELECTED : 0);
}

// Removes the item and everything below it from the node table. It does not touch the parent's
// child list, so the caller has to unlink the item itself.
void Erase(ControlState& c, intptr_t handle) {
  // Iterative, so a deep tree cannot exhaust the stack.
  std::vector<intptr_t> pending{handle};
  while (!pending.empty()) {
    const intptr_t h = pending.back();
    pending.pop_back();
    auto it = c.nodes.find(h);
    if (it == c.nodes.end()) continue;
    // The children are queued before the node is erased, since their list goes with it.
    pending.insert(pending.end(), it->second.children.begin(), it->second.children.end());
    // If the selection lies anywhere in the removed branch, nothing is selected afterwards.
    if (c.selection == h) c.selection = 0;
    c.nodes.erase(it);
  }
}

}  // namespace

std::vector<RowSnapshot> VisibleTreeRows(const ControlState& c) {
  std::vector<RowSnapshot> rows;
  // Depth-first over expanded items; the stack holds (item, depth) in
  // reverse sibling order.
  std::vector<std::pair<intptr_t, int32_t>> stack;
  // Pushed backwards so that the first sibling is popped first. With roots A and B, and A expanded
  // over A1 and A2, the stack goes B, A, then B, A2, A1, and the rows come out as A, A1, A2, B.
  for (auto it = c.roots.rbegin(); it != c.roots.rend(); ++it) stack.emplace_back(*it, 0);
  while (!stack.empty()) {
    const auto [handle, depth] = stack.back();
    stack.pop_back();
    auto it = c.nodes.find(handle);
    if (it == c.nodes.end()) continue;
    const TreeNode& n = it->second;
    RowSnapshot row;
    row.cells_utf8.push_back(n.utf8);
    row.item = handle;
    row.depth = depth;
    row.selected = c.selection == handle;
    // An item that merely claims children gets an expand box too, so a program can add them when
    // the box is clicked.
    row.expandable = !n.children.empty() || n.says_children;
    row.expanded = n.expanded;
    rows.push_back(std::move(row));
    if (n.expanded) {
      for (auto child = n.children.rbegin(); child != n.children.rend(); ++child) stack.emplace_back(*child, depth + 1);
    }
  }
  return rows;
}

LRESULT TreeViewMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TVM_INSERTITEM: {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
      if (!insert || c.nodes.size() >= kMaxNodes) return 0;
      // Both spellings of the top level are stored as 0, the value Siblings and TVGN_PARENT work
      // with.
      const intptr_t parent = insert->hParent == TVI_ROOT || insert->hParent == 0 ? 0 : insert->hParent;
      std::vector<intptr_t>* siblings = Siblings(c, parent);
      if (!siblings) return 0;
      TreeNode node;
      node.parent = parent;
      if ((insert->item.mask & TVIF_TEXT) && insert->item.pszText) node.cp932 = insert->item.pszText;
      node.utf8 = SjisToUtf8Lossy(node.cp932);
      if (insert->item.mask & TVIF_PARAM) node.data = insert->item.lParam;
      if (insert->item.mask & TVIF_CHILDREN) node.says_children = insert->item.cChildren != 0;
      // The item starts expanded only if the bit is set in both state and stateMask.
      if (insert->item.mask & TVIF_STATE)
        node.expanded = (insert->item.state & insert->item.stateMask & TVIS_EXPANDED) != 0;
      // The end is the fallback: it serves TVI_LAST and also an hInsertAfter that is not among
      // these siblings.
      auto at = siblings->end();
      const intptr_t after = insert->hInsertAfter;
      if (after == TVI_FIRST) {
        at = siblings->begin();
      } else if (after == TVI_SORT) {
        // Goes before the first sibling whose CP932 text compares greater, so an equal text lands
        // after the ones already there. Inserting "b" among "a", "c" puts it before "c". The
        // result is in order only if the siblings already were.
        at =
            std::find_if(siblings->begin(), siblings->end(), [&](intptr_t h) { return node.cp932 < c.nodes[h].cp932; });
      } else if (after != TVI_LAST) {
        auto found = std::find(siblings->begin(), siblings->end(), after);
        if (found != siblings->end()) at = found + 1;
      }
      // The counter only moves forward, and deleting all the items does not reset it, so a stale
      // handle never names a newer item.
      const intptr_t handle = c.next_node++;
      siblings->insert(at, handle);
      c.nodes.emplace(handle, std::move(node));
      return static_cast<LRESULT>(handle);
    }
    case TVM_DELETEITEM: {
      const intptr_t handle = static_cast<intptr_t>(lParam);
      if (handle == TVI_ROOT || handle == 0) {
        c.nodes.clear();
        c.roots.clear();
        c.selection = 0;
        return 1;
      }
      auto it = c.nodes.find(handle);
      if (it == c.nodes.end()) return 0;
      // Unlinked before Erase, because the parent is read from the node that Erase destroys.
      if (std::vector<intptr_t>* siblings = Siblings(c, it->second.parent)) std::erase(*siblings, handle);
      Erase(c, handle);
      return 1;
    }
    case TVM_EXPAND: {
      auto it = c.nodes.find(static_cast<intptr_t>(lParam));
      if (it == c.nodes.end()) return 0;
      // The low two bits hold the action; higher bits are ignored. Nothing is notified here,
      // unlike a click that goes through TreeViewInput.
      const UINT action = static_cast<UINT>(wParam) & 3;
      if (action == TVE_EXPAND) it->second.expanded = true;
      if (action == TVE_COLLAPSE) it->second.expanded = false;
      if (action == TVE_TOGGLE) it->second.expanded = !it->second.expanded;
      return 1;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(c.nodes.size());
    case TVM_GETNEXTITEM: {
      const intptr_t handle = static_cast<intptr_t>(lParam);
      switch (static_cast<UINT>(wParam)) {
        case TVGN_ROOT: return c.roots.empty() ? 0 : static_cast<LRESULT>(c.roots.front());
        case TVGN_CARET: return static_cast<LRESULT>(c.selection);
        case TVGN_CHILD: {
          auto it = c.nodes.find(handle);
          return it == c.nodes.end() || it->second.children.empty() ? 0
                                                                    : static_cast<LRESULT>(it->second.children.front());
        }
        case TVGN_PARENT: {
          auto it = c.nodes.find(handle);
          return it == c.nodes.end() ? 0 : static_cast<LRESULT>(it->second.parent);
        }
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          auto it = c.nodes.find(handle);
          if (it == c.nodes.end()) return 0;
          // Needs no null check: a branch is erased as a whole, so the parent of a living item is
          // alive too, and its list contains the item.
          const std::vector<intptr_t>* siblings = Siblings(c, it->second.parent);
          auto at = std::find(siblings->begin(), siblings->end(), handle);
          if (wParam == TVGN_NEXT) return at + 1 < siblings->end() ? static_cast<LRESULT>(*(at + 1)) : 0;
          return at > siblings->begin() ? static_cast<LRESULT>(*(at - 1)) : 0;
        }
        default: return 0;
      }
    }
    case TVM_SELECTITEM: {
      if (static_cast<UINT>(wParam) != TVGN_CARET) return 0;
      const intptr_t handle = static_cast<intptr_t>(lParam);
      // Handle 0 is let through and clears the selection; an unknown handle changes nothing.
      if (handle != 0 && !c.nodes.count(handle)) return 0;
      c.selection = static_cast<int32_t>(handle);
      // The selected item's ancestors open so that it shows.
      for (intptr_t p = handle ? c.nodes[handle].parent : 0, n = 0; p != 0 && n < 1000; ++n) {
        // Only the ancestors are opened, not the selected item itself. The walk stops after 1000
        // levels.
        c.nodes[p].expanded = true;
        p = c.nodes[p].parent;
      }
      return 1;
    }
    case TVM_GETITEM:
    case TVM_SETITEM: {
      auto* item = reinterpret_cast<TVITEM*>(lParam);
      if (!item) return 0;
      auto it = c.nodes.find(item->hItem);
      if (it == c.nodes.end()) return 0;
      TreeNode& n = it->second;
      if (message == TVM_SETITEM) {
        if ((item->mask & TVIF_TEXT) && item->pszText) {
          n.cp932 = item->pszText;
          n.utf8 = SjisToUtf8Lossy(n.cp932);
        }
        if (item->mask & TVIF_PARAM) n.data = item->lParam;
        if (item->mask & TVIF_CHILDREN) n.says_children = item->cChildren != 0;
        // The state changes only if stateMask names the expanded bit. The selected bit is not
        // taken from here; TVM_SELECTITEM sets the selection.
        if ((item->mask & TVIF_STATE) && (item->stateMask & TVIS_EXPANDED)) {
          n.expanded = (item->state & TVIS_EXPANDED) != 0;
        }
        return 1;
      }
      if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // Leaves room for the terminator: a buffer of 8 gets at most 7 bytes of text.
        const size_t len = std::min(n.cp932.size(), static_cast<size_t>(item->cchTextMax) - 1);
        std::memcpy(item->pszText, n.cp932.data(), len);
        item->pszText[len] = '\0';
      }
      if (item->mask & TVIF_PARAM) item->lParam = n.data;
      if (item->mask & TVIF_CHILDREN) item->cChildren = (!n.children.empty() || n.says_children) ? 1 : 0;
      if (item->mask & TVIF_STATE) {
        // A stateMask of 0 asks for all the bits. An expanded and selected item gives 0x22, but
        // with a mask of 0x20 only 0x20.
        item->state = ((n.expanded ? TVIS_EXPANDED : 0) | (c.selection == item->hItem ? TVIS_SELECTED : 0)) &
                      (item->stateMask ? item->stateMask : ~0u);
      }
      return 1;
    }
    default: return 0;
  }
}

// Returns true once the input has been dealt with, even if the dialog refused the change, and
// false if it does not apply to this item. The state is looked up anew after a first notification,
// because the dialog's answer may have changed the tree.
bool TreeViewInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input) {
  using Kind = DialogInput::Kind;
  const intptr_t handle = input.value;
  auto node = before.nodes.find(handle);
  if (node == before.nodes.end()) return false;
  // Only items the player can see can be clicked.
  const std::vector<RowSnapshot> shown = VisibleTreeRows(before);
  if (std::none_of(shown.begin(), shown.end(), [&](const RowSnapshot& r) { return r.item == handle; })) return false;
  if (input.kind == Kind::kExpand) {
    // Without children, real or claimed, there is no box to click.
    if (node->second.children.empty() && !node->second.says_children) return false;
    NMTREEVIEW n;
    n.hdr.code = TVN_ITEMEXPANDING;
    // Fixed before the dialog is asked and used again below, so the item ends in the state that
    // was announced even if the handler expanded or collapsed it meanwhile.
    n.action = node->second.expanded ? TVE_COLLAPSE : TVE_EXPAND;
    Describe(before, handle, n.itemNew);
    if (SendNotify(dialog, control, before.id, n.hdr) != 0) return true;  // kept as it is
    ControlState after;
    // The state is copied after the change so that TVN_ITEMEXPANDED describes the item as it now
    // is. If the handler deleted the item, the description has an empty mask.
    WithControlState(control, [&](ControlState& c) {
      auto it = c.nodes.find(handle);
      if (it != c.nodes.end()) it->second.expanded = n.action == TVE_EXPAND;
      after = c;
    });
    n.hdr.code = TVN_ITEMEXPANDED;
    Describe(after, handle, n.itemNew);
    SendNotify(dialog, control, before.id, n.hdr);
    return true;
  }
  if (input.kind != Kind::kSelect && input.kind != Kind::kDoubleClick) return false;
  // A click on the selected item sends no selection notifications; a double click on it goes
  // straight to NM_DBLCLK.
  if (before.selection != handle) {
    NMTREEVIEW n;
    n.hdr.code = TVN_SELCHANGING;
    n.action = TVC_BYMOUSE;
    Describe(before, before.selection, n.itemOld);
    Describe(before, handle, n.itemNew);
    // A refusal ends the whole input, so a double click refused here sends no NM_DBLCLK either.
    if (SendNotify(dialog, control, before.id, n.hdr) != 0) return true;  // kept
    bool still_there = false;
    WithControlState(control, [&](ControlState& c) {
      // The handler may have deleted the item. It must not become the selection then, and the
      // input ends without TVN_SELCHANGED or NM_DBLCLK.
      still_there = c.nodes.count(handle) != 0;
      if (still_there) c.selection = static_cast<int32_t>(handle);
    });
    if (!still_there) return true;
    n.hdr.code = TVN_SELCHANGED;
    // The item was described while it was not yet selected, so the bit is added by hand.
    n.itemNew.state |= TVIS_SELECTED;
    SendNotify(dialog, control, before.id, n.hdr);
  }
  if (input.kind == Kind::kDoubleClick) {
    NMHDR n;
    n.code = NM_DBLCLK;
    SendNotify(dialog, control, before.id, n);
  }
  return true;
}

}  // namespace pf::ui_detail
