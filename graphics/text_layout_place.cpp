// Vertical placement within lines, ruby over its base, and the pass driver.
#include <algorithm>
#include <iterator>

#include "graphics/text_layout.h"
#include "graphics/text_layout_state.h"

using text_layout_detail::IsVisible;
using text_layout_detail::Saturate;

void qnTextLayout::RunPasses(bool full) {
  size_t slot = 0;
  if (full || pages_.empty()) {
    pages_.clear();
    settled_pages_ = 0;
    page_tops_.clear();
    group_first_.clear();
  } else {
    // Pages before the last restart were settled then; look from there.
    slot = pages_.size() - 1;
    for (size_t i = std::min(settled_pages_, slot); i < pages_.size(); ++i) {
      if (pages_[i].touched_end) {
        slot = i;
        break;
      }
    }
  }
  size_t from = slot < pages_.size() ? pages_[slot].start : 0;
  settled_pages_ = slot;
  DropInsertedBreaks(from);
  MeasureChars(from);
  BreakLines(slot);
  // Ruby stands over the lines just placed: it must be placed again from
  // wherever the vertical pass began, or it keeps the line tops it was given.
  PlaceRuby(AlignVertically(from));
  full_pass_needed_ = false;
}

size_t qnTextLayout::AlignVertically(size_t from) {
  const int64_t T = active_.margin_top, Sl = active_.line_spacing;
  const int32_t placement = active_.vertical_placement;
  const size_t n = records_.size();
  int64_t top = T;
  size_t previous_line = SIZE_MAX;  // first record of the line before, none at first
  if (from > 0) {
    // Continue from where the previous pass stood at this page start.
    auto it = std::find_if(page_tops_.rbegin(), page_tops_.rend(), [&](const PageTop& p) { return p.first == from; });
    if (it == page_tops_.rend()) {
      from = 0;
    } else {
      top = it->top;
      previous_line = it->previous_line;
      page_tops_.erase(std::prev(it.base()), page_tops_.end());
    }
  }
  if (from == 0) page_tops_.clear();
  size_t j = from;
  while (j < n) {
    if (previous_line != SIZE_MAX && records_[j].page != records_[previous_line].page) {
      page_tops_.push_back(PageTop{j, top, previous_line});
      // A new page starts at the top margin again (not for the very last record).
      if (j + 1 < n) top = T;
    }
    size_t end = j;
    while (end < n && records_[end].code != kCodeLineBreak) ++end;
    size_t last = std::min(end, n - 1);
    int64_t height = 0;
    for (size_t m = j; m <= last; ++m) {
      if (IsVisible(records_[m])) height = std::max<int64_t>(height, records_[m].size);
    }
    if (placement == 1 || placement == 2) {
      for (size_t m = j; m <= last; ++m) {
        int64_t y = placement == 1 ? top : top + height - records_[m].size;
        records_[m].y = Saturate(y);
      }
    }
    top += height + Sl;
    previous_line = j;
    j = last + 1;
  }
  return from;
}

void qnTextLayout::PlaceRuby(size_t from) {
  if (!active_.markup_applied) return;
  const size_t n = records_.size();
  const int64_t W = active_.page_width;
  // Groups met from `from` on, each found by its first record: a record
  // before `from` is settled, one at or after it is taken from this scan.
  std::vector<int32_t> groups;
  std::vector<char> seen;
  for (size_t i = from; i < n; ++i) {
    // Ruby takes its reveal time from the base it stands over; one that
    // stands over nothing this time (its base now split by a break, say)
    // must not keep what an earlier pass gave it.
    if (records_[i].ruby) records_[i].reveal_time = 0;
    int32_t g = records_[i].ruby_group;
    if (g < 0) continue;
    size_t gi = static_cast<size_t>(g);
    if (gi >= group_first_.size()) group_first_.resize(gi + 1, -1);
    if (gi >= seen.size()) seen.resize(gi + 1, 0);
    if (seen[gi]) continue;
    seen[gi] = 1;
    groups.push_back(g);
    if (group_first_[gi] < 0 || static_cast<size_t>(group_first_[gi]) >= from) group_first_[gi] = int64_t(i);
  }
  for (int32_t g : groups) {
    size_t b0 = static_cast<size_t>(group_first_[g]);
    size_t b1 = b0;
    while (b1 < n && records_[b1].ruby_group == g && !records_[b1].ruby) ++b1;
    size_t r0 = b1;
    size_t r1 = r0;
    while (r1 < n && records_[r1].ruby_group == g) ++r1;
    if (r0 == r1) continue;  // no ruby
    int64_t base_width = 0;
    int64_t t = -1;
    size_t last_base = b0;
    for (size_t m = b0; m < b1; ++m) {
      base_width += records_[m].width;
      if (IsVisible(records_[m]) && t < 0) t = records_[m].x;
      last_base = m;
    }
    if (t < 0) continue;  // an empty base has nothing to stand over
    int64_t ruby_width = 0;
    int64_t visible = 0;
    for (size_t m = r0; m < r1; ++m) {
      ruby_width += records_[m].width;
      if (IsVisible(records_[m])) ++visible;
    }
    if (base_width < ruby_width) {
      int64_t start = t - (ruby_width - base_width) / 2;
      if (start < 0) start = 0;
      if (start + ruby_width >= W) start = W - ruby_width;
      for (size_t m = r0; m < r1; ++m) {
        records_[m].x = Saturate(start);
        start += records_[m].width;
      }
    } else {
      uint64_t free_width = static_cast<uint64_t>(base_width - ruby_width);
      uint64_t gaps = static_cast<uint64_t>(visible) + 1;
      for (size_t m = r0; m < r1; ++m) {
        uint64_t gap = free_width / gaps;
        records_[m].x = Saturate(t + static_cast<int64_t>(gap));
        if (IsVisible(records_[m])) {
          t += static_cast<int64_t>(gap) + records_[m].width;
          free_width -= gap;
          --gaps;
        }
      }
    }
    for (size_t m = r0; m < r1; ++m) {
      qnLayoutChar& r = records_[m];
      size_t base = last_base;
      for (size_t b = last_base + 1; b-- > b0;) {
        if (records_[b].x >= r.x) {
          base = b;
        } else {
          break;
        }
      }
      r.y = Saturate(int64_t(records_[base].y) + active_.ruby_offset - r.size);
      r.reveal_time = records_[base].reveal_time;
    }
  }
}
