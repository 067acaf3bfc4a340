// The style of a text page: 43 32-bit words (172 bytes) as scripts pass it
// inside their setup blocks, with a 32-byte face name in place of words 31-38.
#pragma once

#include <cstdint>

struct qnTextStyle {
  int32_t page_width;          // 0
  int32_t page_height;         // 1
  uint32_t text_color;         // 2
  uint32_t shadow_color;       // 3: outline and shadow
  uint32_t ruby_color;         // 4
  int32_t sizes[5];            // 5-9: extra small, small, normal, large, extra large
  int32_t ruby_sizes[5];       // 10-14
  int32_t margin_left;         // 15
  int32_t margin_top;          // 16
  int32_t margin_right;        // 17
  int32_t margin_bottom;       // 18
  int32_t char_spacing;        // 19
  int32_t line_spacing;        // 20
  int32_t ruby_offset;         // 21
  int32_t vertical_placement;  // 22: 1 top of the line, 2 bottom, other: as broken
  int32_t markup_applied;      // 23
  int32_t markup_recognised;   // 24: with 23 zero, markup is parsed and dropped
  int32_t kinsoku;             // 25
  int32_t bracket_indent;      // 26
  int32_t char_delay;          // 27
  int32_t full_stop_delay;     // 28
  int32_t free_spaces;         // 29
  int32_t measure_with_font;   // 30
  char face_name[32];          // 31-38, Shift-JIS, NUL-terminated
  int32_t weight;              // 39
  int32_t shadow;              // 40
  int32_t outline;             // 41
  int32_t fixed_cells;         // 42
};
static_assert(sizeof(qnTextStyle) == 172);

// Word indices of the sizes, for the commands that pick them.
inline constexpr int kSizeNormal = 2;  // sizes[2] is word 7
