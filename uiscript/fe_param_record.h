// qnFEScriptParamRecord: the values one #OBJECT value line gives, with a flag
// bit for each parameter it gave. The object's class takes from it what its
// set-up uses.
#pragma once

#include <cstdint>

#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_object_params.h"

// Bits of qnFEScriptParamRecord::flags.
enum : uint32_t {
  kFEParamFlagFile = 0x1,
  kFEParamFlagPosX = 0x2,
  kFEParamFlagPosY = 0x4,
  kFEParamFlagPosZ = 0x8,
  kFEParamFlagPl = 0x10,
  kFEParamFlagBlend = 0x20,
  kFEParamFlagParent = 0x40,  // never set: a value line does not read PARENT
  kFEParamFlagBase = 0x80,    // x given
  kFEParamFlagSize = 0x100,   // width given
  kFEParamFlagVram = 0x200,   // first value given
  kFEParamFlagIdn = 0x400,
  kFEParamFlagPri = 0x800,
  kFEParamFlagDisp = 0x1000,
  kFEParamFlagEnable = 0x2000,
  kFEParamFlagDefault = 0x4000,
  kFEParamFlagColor = 0x8000,
  kFEParamFlagStype = 0x10000,
  kFEParamFlagChannel = 0x20000,
  kFEParamFlagKeyU = 0x40000,
  kFEParamFlagKeyD = 0x80000,
  kFEParamFlagKeyL = 0x100000,
  kFEParamFlagKeyR = 0x200000,
  kFEParamFlagPos2 = 0x400000,
  kFEParamFlagSize2 = 0x800000,
  kFEParamFlagPriP = 0x1000000,
  kFEParamFlagType = 0x2000000,
  kFEParamFlagKeyblock = 0x4000000,  // block given
  kFEParamFlagTable = 0x8000000,
  kFEParamFlagGroup = 0x10000000,
  kFEParamFlagSyskey = 0x20000000,
};

// An object reference as a record keeps it.
struct qnFEParamObjectRef {
  qnFEFixedText<32> name;
  int32_t index;
};

struct qnFEScriptParamRecord {
  uint32_t flags;
  uint32_t id_flags;  // bit n: ID slot n given
  qnFEFixedText<32> file;
  int32_t idn;
  int32_t ids[32];
  int32_t pos[3];
  int32_t base[3];
  qnFEParamObjectRef pl;
  int32_t blend;  // 255 when the line does not give it
  int32_t size[2];
  int32_t vram[2];
  int32_t pri;
  int32_t pri_p;
  int32_t disp;
  int32_t enable;
  qnFEFixedText<32> default_text;
  int32_t color;
  int32_t stype;
  int32_t channel;
  qnFEFixedText<128> pos2;  // the reference's name part
  qnFEFixedText<128> size2;
  int32_t type;
  int32_t keyblock[3];  // block, column, row
  qnFEFixedText<32> group;
  qnFEParamObjectRef keys[4];  // up, down, left, right; "0" gives an empty name and index 0
  qnFEFixedText<64> table;
  int32_t syskey;
};

namespace qn {

// The longest #OBJECT header: parameter ids per line.
inline constexpr int kFEMaxParameters = 60;

}  // namespace qn
