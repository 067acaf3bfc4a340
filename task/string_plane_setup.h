// The setup block of the string plane (message 85): 1,128 bytes, 24 words of
// settings followed by the two kinsoku tables. The block comes from a script,
// so it is copied and judged before anything is sized or indexed by it.
#pragma once

#include <cstdint>
#include <string>

struct qnStringPlaneSetup {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t bytes_per_pixel;
  int32_t attach;
  int32_t size;
  int32_t ruby_size;
  int32_t char_spacing;
  int32_t line_spacing;
  int32_t ruby_offset;
  int32_t start_x;
  int32_t start_y;
  int32_t unused[2];
  int32_t capacity;
  uint32_t default_colour;
  int32_t reveal_mode;
  int32_t char_delay;
  int32_t vertical_align;
  int32_t markup;
  int32_t effects_mode;
  int32_t kinsoku;
  int32_t look_ahead;
  int32_t table1_count;
  uint16_t table1[256];
  int32_t table2_count;
  uint16_t table2[256];
};
static_assert(sizeof(qnStringPlaneSetup) == 1128);

// Limits a block must keep. Two records at least: AddChar keeps one free.
inline constexpr int32_t kStringPlaneMinCapacity = 2;
inline constexpr int32_t kStringPlaneMaxCapacity = 65535;
inline constexpr int32_t kStringPlaneMaxSide = 4096;
inline constexpr int32_t kKinsokuTableSize = 256;

// Copies the block at `block` into `out`. False (and `why` set) for a block
// the plane cannot use: capacity outside 2..65535, width or height outside
// 1..4096, bytes per pixel other than 3 or 4. Table counts are clamped to
// 0..256 so a lookup never reads past its table.
bool ReadStringPlaneSetup(const void* block, qnStringPlaneSetup* out, std::string* why);

// True when `code` is among the first `count` entries of `table`.
bool InKinsokuTable(const uint16_t* table, int32_t count, uint32_t code);
