// Script texts as the text planes take them: one 16-bit code per character.
// The setup record of message 85 carries one or two of them as its kinsoku
// tables (task/string_plane_messages.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "task/string_plane_messages.h"

namespace qn {

// Codes a table of the setup record holds before its 0 code: texts longer
// than this are cut there, so each table keeps its 0.
inline constexpr uint32_t kTextCodeLimit = kKinsokuTableSize - 1;

// The code of each character: a Shift-JIS double-byte character is
// lead * 256 + trail; any other byte is its value sign-extended to 16 bits.
// The text ends at its first NUL or at the end of the view.
//
// Fills at most kTextCodeLimit codes and a 0 behind them; the count.
int32_t ToTextCodes(std::string_view text, uint16_t (&codes)[kTextCodeLimit + 1]);
// Every code of the text, then a 0.
void ToTextCodes(std::string_view text, std::vector<int16_t>* codes);

}  // namespace qn
