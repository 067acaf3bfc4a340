// The kinds of object a UI script defines, by the type words of its #DEFINE
// lines, and the three families the rest of the interpreter sorts them into.
#pragma once

#include <cstdint>

enum qnFEObjectType : int32_t {
  kFEObjBase = 0,
  kFEObjCImage = 1,
  kFEObjImage = 2,
  kFEObjCPlane = 3,
  kFEObjPlane = 4,
  kFEObjView = 5,
  kFEObjButton = 6,
  kFEObjDraw = 7,
  kFEObjWipe = 8,
  kFEObjSound = 9,
  kFEObjSndTable = 10,
  kFEObjPanel = 11,
  kFEObjSavePanel = 12,
  kFEObjScroll = 13,
  kFEObjSlider = 14,
  kFEObjBgTable = 15,
  kFEObjBgTable2 = 16,
  kFEObjChTable = 17,
  kFEObjChTable2 = 18,
  kFEObjTypeEnd = 19,  // the id of the table's end row
};

struct qnFEObjectTypeRow {
  int32_t id;
  char name[32];
};

// Every type in id order, ended by {kFEObjTypeEnd, ""}.
extern const qnFEObjectTypeRow qnFEObjectTypeTable[kFEObjTypeEnd + 1];

namespace qn::fe {

// The type of a #DEFINE type word, letter case ignored; -1 when none.
int32_t FindObjectType(const char* name);

// Everything built on the image object: CIMAGE, IMAGE, BUTTON, the panels
// and the table objects.
bool IsImageFamily(int32_t type);
bool IsPlaneFamily(int32_t type);  // CPLANE, PLANE
bool IsSoundFamily(int32_t type);  // SOUND, SNDTABLE

}  // namespace qn::fe
