/*
 * Turns the type word of a script object into its numeric id and sorts ids into image, plane and
 * sound families. FindObjectType walks the table row by row, and its result can go straight to the
 * family tests, which answer false for the -1 of an unknown word as well as for types in no
 * family, such as kFEObjView.
 */
#include "uiscript/fe_object_types.h"

#include "uiscript/fe_normalise.h"

const qnFEObjectTypeRow qnFEObjectTypeTable[kFEObjTypeEnd + 1] = {
    {kFEObjBase, "BASE"},           {kFEObjCImage, "CIMAGE"},     {kFEObjImage, "IMAGE"},
    {kFEObjCPlane, "CPLANE"},       {kFEObjPlane, "PLANE"},       {kFEObjView, "VIEW"},
    {kFEObjButton, "BUTTON"},       {kFEObjDraw, "DRAW"},         {kFEObjWipe, "WIPE"},
    {kFEObjSound, "SOUND"},         {kFEObjSndTable, "SNDTABLE"}, {kFEObjPanel, "PANEL"},
    {kFEObjSavePanel, "SAVEPANEL"}, {kFEObjScroll, "SCROLL"},     {kFEObjSlider, "SLIDER"},
    {kFEObjBgTable, "BGTABLE"},     {kFEObjBgTable2, "BGTABLE2"}, {kFEObjChTable, "CHTABLE"},
    {kFEObjChTable2, "CHTABLE2"},   {kFEObjTypeEnd, ""},
};

namespace qn::fe {

int32_t FindObjectType(const char* name) {
  if (!name) return -1;
  for (const qnFEObjectTypeRow& row : qnFEObjectTypeTable) {
    // The end row is a terminator and not a type, so the search stops before its name is compared.
    if (row.id == kFEObjTypeEnd) break;
    if (WordIs(name, row.name)) return row.id;
  }
  return -1;
}

bool IsImageFamily(int32_t type) {
  switch (type) {
    case kFEObjCImage:
    case kFEObjImage:
    case kFEObjButton:
    case kFEObjPanel:
    case kFEObjSavePanel:
    case kFEObjBgTable:
    case kFEObjBgTable2:
    case kFEObjChTable:
    case kFEObjChTable2: return true;
    default: return false;
  }
}

bool IsPlaneFamily(int32_t type) { return type == kFEObjCPlane || type == kFEObjPlane; }

bool IsSoundFamily(int32_t type) { return type == kFEObjSound || type == kFEObjSndTable; }

}  // namespace qn::fe
