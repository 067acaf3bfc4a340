/*
 * Turns a column name into a parameter id by a linear, case-sensitive search of a fixed table.
 * LookupObjectParameter splits the text at its first point, finds the row for the part before it,
 * and adds what SuffixValue makes of the rest. The sum is accepted only within the ids that belong
 * to that row.
 */
#include "uiscript/fe_object_params.h"

#include <cstring>
#include <string_view>

// The kFEParamEnd row must stay last, because the lookup stops there and would not reach a row
// placed after it.
const qnFEParamRow qnFEParamTable[] = {
    {kFEParamFile, "FILE"},       {kFEParamIdn, "IDN"},
    {kFEParamId, "ID"},           {kFEParamPos, "POS"},
    {kFEParamPl, "PL"},           {kFEParamBlend, "BLEND"},
    {kFEParamParent, "PARENT"},   {kFEParamBase, "BASE"},
    {kFEParamSize, "SIZE"},       {kFEParamVram, "VRAM"},
    {kFEParamPri, "PRI"},         {kFEParamPriP, "PRI_P"},
    {kFEParamDisp, "DISP"},       {kFEParamEnable, "ENABLE"},
    {kFEParamDefault, "DEFAULT"}, {kFEParamColor, "COLOR"},
    {kFEParamStype, "STYPE"},     {kFEParamChannel, "CHANNEL"},
    {kFEParamKeyU, "KEY_U"},      {kFEParamKeyD, "KEY_D"},
    {kFEParamKeyL, "KEY_L"},      {kFEParamKeyR, "KEY_R"},
    {kFEParamPos2, "POS2"},       {kFEParamSize2, "SIZE2"},
    {kFEParamType, "TYPE"},       {kFEParamKeyblock, "KEYBLOCK"},
    {kFEParamTable, "TABLE"},     {kFEParamGroup, "GROUP"},
    {kFEParamSyskey, "SYSKEY"},   {kFEParamEnd, ""},
};

namespace qn::fe {
namespace {

// What a suffix adds; -1 for digits too many to be any slot.
int64_t SuffixValue(std::string_view suffix) {
  if (suffix.empty()) return 0;
  if (suffix[0] >= '0' && suffix[0] <= '9') {
    int64_t value = 0;
    for (char c : suffix) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
      // Checked after each digit, so a long run of digits is refused before value can overflow.
      // Digits end at the first other character: "3x" gives 3.
      if (value > kFEParamEnd) return -1;
    }
    return value;
  }
  switch (suffix[0]) {
    case 'N': return 0;
    case 'D': return 1;
    case 'F': return 2;
    case 'P': return 3;
    default: return 0;
  }
}

}  // namespace

int32_t LookupObjectParameter(const char* text) {
  if (!text) return -1;
  const std::string_view whole(text);
  const size_t dot = whole.find('.');
  const std::string_view name = whole.substr(0, dot);
  const std::string_view suffix = dot == std::string_view::npos ? std::string_view() : whole.substr(dot + 1);
  for (const qnFEParamRow& row : qnFEParamTable) {
    if (row.id == kFEParamEnd) break;
    if (name != row.name) continue;
    const int32_t last = row.id == kFEParamId ? kFEParamIdLast : row.id;
    const int64_t add = SuffixValue(suffix);
    // ID.31 gives 2 + 31 = 33 and is accepted; ID.32 gives 34, which is the id of POS, and is
    // refused. DISP.N stays at 43, while DISP.D would give 44 and is refused.
    if (add < 0 || row.id + add > last) return -1;
    return static_cast<int32_t>(row.id + add);
  }
  return -1;
}

}  // namespace qn::fe
