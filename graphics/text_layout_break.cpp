// Measuring and line breaking: fitting lines, the kinsoku adjustments at the
// line ends, horizontal placement in aligned segments, and pages.
#include <algorithm>

#include "graphics/font_holder.h"
#include "graphics/text_layout.h"
#include "graphics/text_layout_state.h"
#include "platform/font/font.h"

using text_layout_detail::IsVisible;
using text_layout_detail::Saturate;

namespace {

// A two-byte code takes a full cell and a one-byte code half a cell rounded up, so at size 21 the
// widths are 21 and 11.
int32_t FixedWidth(const qnLayoutChar& r) { return r.code > 0xFF ? r.size : (r.size + 1) / 2; }

}  // namespace

// Compacts the tail in place and keeps its order. Record indices past the first dropped break no
// longer match afterwards.
void qnTextLayout::DropInsertedBreaks(size_t from) {
  if (from >= records_.size()) return;
  auto tail = std::remove_if(records_.begin() + static_cast<ptrdiff_t>(from), records_.end(),
                             [](const qnLayoutChar& r) { return r.inserted != 0; });
  records_.erase(tail, records_.end());
}

// Measuring has to precede BreakLines, which reads these widths and sets some of them to 0. Fixed
// cells win over font measuring when the style asks for both.
void qnTextLayout::MeasureChars(size_t from) {
  const bool measure = active_.measure_with_font != 0 && active_.fixed_cells == 0;
  if (!measure) {
    for (size_t i = from; i < records_.size(); ++i) {
      qnLayoutChar& r = records_[i];
      r.width = IsLayoutControlCode(r.code) ? 0 : FixedWidth(r);
    }
    return;
  }
  qnFontHolder temporary;
  qnFontHolder* holder = font_holder_ ? font_holder_ : &temporary;
  holder->SetFaceName(active_.face_name);
  int32_t height = -std::clamp(active_.sizes[kSizeNormal], kLayoutMinSize, kLayoutMaxSize);
  holder->SetHeight(height);
  holder->SetQuality(4);
  holder->SetWeight(active_.weight);
  for (size_t i = from; i < records_.size(); ++i) {
    qnLayoutChar& r = records_[i];
    if (IsLayoutControlCode(r.code)) {
      r.width = 0;
      continue;
    }
    // The height is set again only when the size changes, so a run of equal characters shares one
    // setting.
    if (-r.size != height) {
      height = -r.size;
      holder->SetHeight(height);
    }
    char bytes[2];
    int n = 0;
    if (r.code > 0xFF) bytes[n++] = static_cast<char>(r.code >> 8);
    bytes[n++] = static_cast<char>(r.code & 0xFF);
    int32_t cx = 0;
    int32_t cy = 0;
    pf::Font* font = holder->GetFont();
    // Without a font, or when measuring fails, the fixed cell width stands in.
    int32_t width = font && pf::GetTextExtent(font, bytes, n, &cx, &cy) ? cx : FixedWidth(r);
    // A glyph wider than its size is cut to the size, so no character measures wider than a full
    // cell.
    r.width = std::min(width, r.size);
  }
}

// Moves the line end back over opening brackets so that they begin the next line. It stops at
// `first`, so a line made only of brackets still keeps one record and the caller advances.
bool qnTextLayout::PullBackLineEnd(size_t first, size_t* e) const {
  size_t start = *e;
  while (*e > first && InKinsokuClass(records_[*e].code, qnKinsokuClass::kNoLineEnd)) --*e;
  return *e != start;
}

// Extends the line over following characters that may not start one, as long as they fit in
// `room`. The result tells BreakLines whether KeepRunTogether may still adjust the end: 1 allows
// it, 0 skips it.
int qnTextLayout::HangLineStart(size_t* e, int64_t room, BreakState& st) {
  uint16_t last = 0xFFFF;
  const int64_t spacing = active_.char_spacing;
  for (size_t j = *e + 1; j < records_.size(); ++j) {
    st.Touch(j);
    const qnLayoutChar& r = records_[j];
    if (r.code == kCodeLineBreak) {
      *e = j;
      return 1;
    }
    if (IsVisible(r) && !InKinsokuClass(r.code, qnKinsokuClass::kNoLineStart)) return 1;
    // After a taken 0x8142 only more of the same code may follow. Another record that got past the
    // test above ends the hanging with 0.
    if (last == 0x8142 && r.code != 0x8142) return 0;
    // An exact fit is refused here: a width of 20 needs a room of at least 21.
    if (r.width >= room) return 1;
    *e = j;
    room -= r.width + spacing;
    last = r.code;
  }
  // The scan ran out of records, so appended text could change this decision; st has to know that
  // the end was reached.
  st.Touch(records_.size());
  return 1;
}

// Avoids splitting a run of unbreakable characters or a ruby group at the line end. The run is
// either completed on this line, when the rest fits in `room`, or moved whole to the next line by
// ending at k, the last record before it. Returns 0 when no run crosses the end, leaving `e`
// alone.
int qnTextLayout::KeepRunTogether(size_t first, size_t* e, int64_t room, BreakState& st) {
  auto skippable = [](const qnLayoutChar& r) { return r.code != kCodeLineBreak && IsLayoutControlCode(r.code); };
  // The run that ends the line, scanning back (the line's first record stays).
  bool have_run = false;
  int32_t run_group = -1;
  uint16_t run_first_code = 0;
  // If the run reaches back to the start of the line, k stays at `first`, so the line is never
  // empty.
  size_t k = first;
  for (size_t m = *e; m > first; --m) {
    const qnLayoutChar& r = records_[m];
    if (skippable(r)) continue;
    if (r.code != kCodeLineBreak && InKinsokuClass(r.code, qnKinsokuClass::kUnbreakable)) {
      have_run = true;
      run_first_code = r.code;
    } else if (r.ruby_group >= 0 && (run_group < 0 || run_group == r.ruby_group)) {
      have_run = true;
      run_group = r.ruby_group;
      // The scan goes backwards, so this ends up as the earliest code of the run.
      run_first_code = r.code;
    } else {
      k = m;
      break;
    }
  }
  if (!have_run) return 0;

  // Its continuation after the line end.
  size_t j = *e + 1;
  bool continued = false;
  for (; j < records_.size(); ++j) {
    st.Touch(j);
    const qnLayoutChar& r = records_[j];
    if (skippable(r)) continue;
    // A ruby group continues by its group number, a plain run only by repeating the same code.
    bool same = run_group < 0 ? r.code == run_first_code : r.ruby_group == run_group;
    if (!same) break;
    continued = true;
  }
  if (j >= records_.size()) st.Touch(records_.size());
  if (!continued) return 0;

  int64_t sum = 0;
  for (size_t m = *e + 1; m < j; ++m) {
    // Ruby takes no room of its own on the line, so only base characters count.
    if (!records_[m].ruby) sum += records_[m].width;
  }
  if (sum >= room) {
    *e = k;
    return 1;
  }
  *e = j - 1;
  room -= sum;
  // Closing characters after the run come along while they fit.
  for (size_t m = j; m < records_.size(); ++m) {
    st.Touch(m);
    const qnLayoutChar& r = records_[m];
    if (skippable(r)) continue;
    if (r.code == kCodeLineBreak || !InKinsokuClass(r.code, qnKinsokuClass::kNoLineStart)) break;
    // A closing character that does not fit sends the whole run to the next line. With room 45 and
    // a remainder of 40, 5 are left, so a closing mark of width 20 makes the line end at k.
    if (r.width > room) {
      *e = k;
      break;
    }
    *e = m;
    room -= r.width;
  }
  return 1;
}

// Places records first..e from left to right, with x as the pen and `available` as the width still
// free. Alignment marks switch the state, and centred or right-aligned segments are measured
// before they are placed because their start depends on their width. With 800 free and no spacing,
// a centred segment of 200 starts at 300 and leaves 300 free; a right-aligned one of 100 after it
// then starts at 700.
void qnTextLayout::PlaceLine(size_t first, size_t e, int64_t y, bool indented, int64_t indent) {
  const int64_t L = active_.margin_left, R = active_.margin_right, W = active_.page_width;
  const int64_t Sc = active_.char_spacing;
  int64_t available = W - L - R - (indented ? indent : 0);
  int64_t x = L + (indented ? indent : 0);
  enum { kLeft, kCentre, kRight } state = kLeft;
  // Width of the segment from j up to and including the next mark that ends it.
  auto segment = [&](size_t j, uint16_t end_a, uint16_t end_b, size_t* end) {
    int64_t c = 0;
    size_t m = j;
    for (; m <= e; ++m) {
      const qnLayoutChar& r = records_[m];
      if (!r.ruby) c += r.width + Sc;
      if (r.code == end_a || r.code == end_b) break;
    }
    *end = std::min(m, e);
    return c;
  };
  auto place = [&](qnLayoutChar& r) {
    r.x = Saturate(x);
    r.y = Saturate(y);
    // Ruby gets the current pen position without moving it.
    if (!r.ruby) x += r.width + Sc;
  };
  size_t j = first;
  while (j <= e) {
    if (state == kLeft) {
      qnLayoutChar& r = records_[j];
      place(r);
      if (!r.ruby) available = std::max<int64_t>(available - (r.width + Sc), 0);
      if (r.code == kCodeAlignCentre) state = kCentre;
      if (r.code == kCodeAlignRight) state = kRight;
      ++j;
      continue;
    }
    size_t end = e;
    if (state == kCentre) {
      int64_t gap = std::max<int64_t>(available - segment(j, kCodeAlignLeft, kCodeAlignRight, &end), 0);
      x += gap / 2;
      // The odd unit of an uneven gap stays on the right, free for a following right-aligned
      // segment.
      available = gap - gap / 2;
    } else {
      int64_t c = segment(j, kCodeAlignLeft, kCodeAlignCentre, &end);
      if (available - c > 0) x += available - c;
      available = 0;
    }
    // The new state is held back until the segment is placed, since the tests below depend on the
    // state it was measured under.
    auto next = state;
    for (size_t m = j; m <= end; ++m) {
      place(records_[m]);
      uint16_t code = records_[m].code;
      if (code == kCodeAlignLeft) next = kLeft;
      if (state == kCentre && code == kCodeAlignRight) next = kRight;
      if (state == kRight && code == kCodeAlignCentre) next = kCentre;
    }
    state = next;
    j = end + 1;
  }
}

// Breaks the records into lines and pages from the given page slot on, resuming from the state
// saved there. Each line is fitted, adjusted by the kinsoku rules, then placed. New breaks are
// only collected during the pass, so indices stay valid until the merge at the end.
void qnTextLayout::BreakLines(size_t page_slot) {
  const int64_t L = active_.margin_left, T = active_.margin_top, R = active_.margin_right, B = active_.margin_bottom;
  const int64_t W = active_.page_width, H = active_.page_height;
  const int64_t Sc = active_.char_spacing, Sl = active_.line_spacing;
  const bool bracket_indent = active_.bracket_indent != 0;

  PageStart state;
  // Copied before the resize below discards this entry.
  if (page_slot < pages_.size()) state = pages_[page_slot];
  pages_.resize(std::min(page_slot, pages_.size()));

  // The first visible record from i on, stopping at a line break; -1 when none.
  auto first_visible = [&](size_t i) -> int64_t {
    for (; i < records_.size(); ++i) {
      uint16_t c = records_[i].code;
      if (c == kCodeLineBreak) return -1;
      if (!IsLayoutControlCode(c)) return static_cast<int64_t>(i);
    }
    return -1;
  };
  auto opens_with_bracket = [&](size_t i) {
    int64_t v = first_visible(i);
    return v >= 0 && InKinsokuClass(records_[v].code, qnKinsokuClass::kIndentBracket);
  };

  // Positions (before record p) of the line breaks to insert, with their page.
  struct Insert {
    size_t before;
    int32_t page;
  };
  std::vector<Insert> inserts;
  const size_t first_new_page = pages_.size();

  size_t s = state.start;
  while (s < records_.size()) {
    state.start = s;
    BreakState st;
    st.count = records_.size();
    st.furthest = s;
    // Saved before the page changes indent or carried size, so that breaking this page again
    // starts from the same values.
    PageStart saved = state;

    if (bracket_indent && opens_with_bracket(s)) state.indent = records_[first_visible(s)].width;
    if (state.first_page) {
      const qnLayoutChar& r0 = records_[s];
      state.carried_size = IsLayoutControlCode(r0.code)
                               ? std::clamp(active_.sizes[kSizeNormal], kLayoutMinSize, kLayoutMaxSize)
                               : r0.size;
    }
    int64_t y = T;
    size_t i = s;
    bool page_first_line = true;
    // Only the top of a line is tested. With a height of 600, no margins and lines of 20, the tops
    // run from 0 to 580, giving 30 lines.
    while (y < H - B && i < records_.size()) {
      // Turned on by the first line that does not open with a bracket, and not turned off in this
      // pass, so it carries over to later pages.
      if (!bracket_indent || !opens_with_bracket(i)) state.indent_flag = true;
      int64_t x = L + (state.indent_flag ? state.indent : 0);

      // Fit.
      size_t e = i;
      bool first_non_ruby = true;
      size_t j = i;
      for (; j < records_.size(); ++j) {
        st.Touch(j);
        qnLayoutChar& r = records_[j];
        e = j;
        if (r.code == kCodeLineBreak) break;
        if (r.ruby) continue;
        if (x + r.width > W - R) {
          // A first record too wide for the line is kept anyway, otherwise the loop would not
          // advance.
          e = j == i ? i : j - 1;
          break;
        }
        bool is_first = first_non_ruby;
        first_non_ruby = false;
        // A full-width space opening any line but the page's first collapses to nothing. This
        // overwrites the measured width, so it must be measured again before the line is broken
        // differently.
        if (is_first && !page_first_line && r.code == 0x8140) {
          r.width = 0;
          continue;
        }
        x += r.width + Sc;
      }
      if (j >= records_.size()) st.Touch(records_.size());

      if (active_.kinsoku) {
        PullBackLineEnd(i, &e);
        // The room runs to the page edge, not to the right margin, so adjusted characters may hang
        // into the margin. With width 800, right margin 40 and x at 750, a mark of width 20 fails
        // the fit (770 > 760) but hangs, as 20 is below 50.
        if (HangLineStart(&e, W - x, st) == 1) KeepRunTogether(i, &e, W - x, st);
      }

      PlaceLine(i, e, y, state.indent_flag, state.indent);

      // Starting from the carried size gives a line without visible characters the size of the
      // last one before it.
      int64_t line_height = state.carried_size;
      bool has_break = false;
      for (size_t m = i; m <= e; ++m) {
        const qnLayoutChar& r = records_[m];
        if (r.code == kCodeLineBreak) has_break = true;
        if (IsVisible(r)) {
          line_height = std::max<int64_t>(line_height, r.size);
          state.carried_size = r.size;
        }
      }
      // The last line of the text gets no break of its own, so text appended
      // later continues it exactly as if it had been there from the start.
      // Breaks go in after the pass: no later line looks back past its start.
      if (!has_break && e + 1 < records_.size()) inserts.push_back({e + 1, state.page_index});
      i = e + 1;
      y += line_height + Sl;
      page_first_line = false;
    }
    if (i == s) break;  // no room for a single line: the rest stays unplaced
    for (size_t m = s; m < i; ++m) records_[m].page = state.page_index;
    // Records that the page's breaks depended on the end of the text, so appended text may change
    // them.
    saved.touched_end = st.furthest + 1 >= records_.size() || i >= records_.size();
    pages_.push_back(saved);
    ++state.page_index;
    state.first_page = false;
    s = i;
  }

  if (!inserts.empty()) {
    // Merged in place from the back: each record moves once, and only the
    // tail from the first new break on.
    size_t read = records_.size();
    records_.resize(records_.size() + inserts.size());
    // With 100 records and breaks before 40 and 80, records 80..99 move to 82..101, a break lands
    // at 81, 40..79 move to 41..80 and the other break lands at 40.
    size_t write = records_.size();
    for (size_t k = inserts.size(); k-- > 0;) {
      while (read > inserts[k].before) records_[--write] = records_[--read];
      qnLayoutChar brk;
      brk.code = kCodeLineBreak;
      brk.page = inserts[k].page;
      brk.ruby_group = -1;
      brk.inserted = 1;
      records_[--write] = brk;
    }
    // Page starts counted without the new breaks move past those before them.
    size_t shift = 0;
    // Breaks and page starts both ascend, so one running count serves all pages. A break right
    // before a page start ends the previous page and counts too: in the example above, a page
    // starting at 80 moves to 82.
    for (size_t p = first_new_page; p < pages_.size(); ++p) {
      size_t original = pages_[p].start;
      while (shift < inserts.size() && inserts[shift].before <= original) ++shift;
      pages_[p].start = original + shift;
    }
  }
}
