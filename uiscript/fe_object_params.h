// The column names of an #OBJECT header line and the parameter ids they give.
#pragma once

#include <cstdint>

enum qnFEParam : int32_t {
  kFEParamFile = 0,
  kFEParamIdn = 1,
  kFEParamId = 2,  // ID with a suffix n (0-31) gives kFEParamId + n: cell-table slot n
  kFEParamIdLast = 33,
  kFEParamPos = 34,
  kFEParamPl = 35,
  kFEParamBlend = 36,
  kFEParamParent = 37,  // accepted as a column; sets nothing
  kFEParamBase = 38,
  kFEParamSize = 39,
  kFEParamVram = 40,
  kFEParamPri = 41,
  kFEParamPriP = 42,
  kFEParamDisp = 43,
  kFEParamEnable = 44,
  kFEParamDefault = 45,
  kFEParamColor = 46,
  kFEParamStype = 47,
  kFEParamChannel = 48,
  kFEParamKeyU = 49,
  kFEParamKeyD = 50,
  kFEParamKeyL = 51,
  kFEParamKeyR = 52,
  kFEParamPos2 = 53,
  kFEParamSize2 = 54,
  kFEParamType = 55,
  kFEParamKeyblock = 56,
  kFEParamTable = 57,
  kFEParamGroup = 58,
  kFEParamSyskey = 59,
  kFEParamEnd = 60,  // the id of the table's end row
};

struct qnFEParamRow {
  int32_t id;
  char name[16];
};

// One row per name (ID once, for the ids 2 to 33), ended by {kFEParamEnd, ""}.
extern const qnFEParamRow qnFEParamTable[];

namespace qn::fe {

// The id of a column name: the text up to the first '.' is looked up with
// its letter case; a suffix after the point may pick a numbered form of the
// parameter: decimal digits add their value, "N", "D", "F" and "P" add 0 to
// 3, any other suffix adds nothing. A suffix that would step out of the
// parameter's own ids (ID 2-33, every other parameter its one id) gives -1,
// as does a name not in the table.
int32_t LookupObjectParameter(const char* text);

}  // namespace qn::fe
