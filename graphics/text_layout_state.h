// State the line breaker carries from page to page, kept per page so that a
// later pass can start again at the first page that may change.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "graphics/text_layout.h"

namespace text_layout_detail {

// Positions are worked out in 64 bits and stored held to 32.
inline int32_t Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline bool IsVisible(const qnLayoutChar& r) { return !IsLayoutControlCode(r.code); }

}  // namespace text_layout_detail

struct qnTextLayout::PageStart {
  size_t start = 0;  // first record of the page
  int32_t page_index = 0;
  int64_t indent = 0;  // bracket indent width carried in
  bool indent_flag = false;
  int32_t carried_size = 0;  // size of the last visible character before the page
  bool first_page = true;
  // Some look-ahead on this page reached the last record, or the page ran
  // out of records: text appended later can change it.
  bool touched_end = true;
};

struct qnTextLayout::BreakState {
  size_t count = 0;     // records in this pass
  size_t furthest = 0;  // furthest record index any scan of the page examined
  void Touch(size_t i) {
    if (i > furthest) furthest = i;
  }
};
