// The names the input page shows for the codes a virtual button can be bound
// to: keyboard (virtual-key codes), mouse and joypad. Each table starts with
// code 0 "設定無し" (nothing bound).
#pragma once

#include <cstdint>
#include <span>

struct qnKeyName {
  uint8_t code;
  const char* utf8;
};

namespace qn {

std::span<const qnKeyName> KeyboardKeyNames();  // 106 rows
std::span<const qnKeyName> MouseKeyNames();     // 8 rows
std::span<const qnKeyName> JoypadKeyNames();    // 15 rows

// The row that shows `code`, or -1 when the table has none (keyboard 108,
// or any code a hand-edited setup.xml holds).
int FindKeyRow(std::span<const qnKeyName> table, uint8_t code);

}  // namespace qn
