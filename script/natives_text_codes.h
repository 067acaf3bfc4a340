// Script texts as the text planes take them: one 16-bit code per character,
// and the setup record that carries one or two such texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qn {

// Codes a text of the setup record holds before its 0 code.
inline constexpr uint32_t kTextCodeLimit = 255;

// The setup record of message 85 (1,128 bytes, little-endian). Texts longer
// than kTextCodeLimit characters are cut there, so each table keeps its 0.
struct qnStringPlaneSetup {
  uint8_t settings[96];  // the plane's text settings, copied from the script
  int32_t first_count;
  int16_t first_codes[kTextCodeLimit + 1];
  int32_t second_count;
  int16_t second_codes[kTextCodeLimit + 1];
};
static_assert(sizeof(qnStringPlaneSetup) == 1128);
static_assert(offsetof(qnStringPlaneSetup, first_count) == 96);
static_assert(offsetof(qnStringPlaneSetup, first_codes) == 100);
static_assert(offsetof(qnStringPlaneSetup, second_count) == 612);
static_assert(offsetof(qnStringPlaneSetup, second_codes) == 616);

// The code of each character: a Shift-JIS double-byte character is
// lead * 256 + trail; any other byte is its value sign-extended to 16 bits.
// The text ends at its first NUL or at the end of the view.
//
// Fills at most kTextCodeLimit codes and a 0 behind them; the count.
int32_t ToTextCodes(std::string_view text, int16_t (&codes)[kTextCodeLimit + 1]);
// Every code of the text, then a 0.
void ToTextCodes(std::string_view text, std::vector<int16_t>* codes);

}  // namespace qn
