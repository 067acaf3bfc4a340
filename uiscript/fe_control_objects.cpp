/*
 * Keeps the state of scroll bars and sliders as fields with changed flags, so that their reader
 * can send only what is new. Setters store a value and raise a flag; the Take methods hand the
 * value out and lower that flag. Set-up from a parameter record touches only the fields whose flag
 * bit the record carries, so the others keep their earlier values.
 */
#include "uiscript/fe_control_objects.h"

#include <climits>

#include "uiscript/fe_param_record.h"

namespace {

// Summed in 64 bits, since a PRI near the top of int32 would overflow; a PRI of 5 is stored as 25.
int32_t ControlPriority(int32_t pri) {
  const int64_t sum = int64_t{pri} + qn::kFEImagePriorityOffset;
  return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum);
}

}  // namespace

// --- qnFEScriptObjControl ---

bool qnFEScriptObjControl::SetFileName(const char* name) {
  // A refused name returns before the flag is raised, so the old picture is not announced as new.
  if (!file_name_.Assign(name ? name : "")) return false;
  file_changed_ = 1;
  return true;
}

void qnFEScriptObjControl::SetShown(int32_t shown) {
  shown_ = shown;
  SetChanged(1);
}

// The flag rises for an equal value too, and the value is not held to minimum_ and maximum_ here.
void qnFEScriptObjControl::SetValue(int32_t value) {
  value_ = value;
  value_changed_ = 1;
}

int32_t qnFEScriptObjControl::TakeValue() {
  value_changed_ = 0;
  return value_;
}

int32_t qnFEScriptObjControl::TakeFileChanged() {
  const int32_t changed = file_changed_;
  file_changed_ = 0;
  return changed;
}

void qnFEScriptObjControl::StoreRange(int32_t minimum, int32_t maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  range_changed_ = 1;
}

void qnFEScriptObjControl::TakeBounds(int32_t* minimum, int32_t* maximum) {
  range_changed_ = 0;
  if (minimum) *minimum = minimum_;
  if (maximum) *maximum = maximum_;
}

void qnFEScriptObjControl::SetUpSharedParameters(const qnFEScriptParamRecord& record) {
  const uint32_t flags = record.flags;
  if (flags & kFEParamFlagFile) SetFileName(record.file.c_str());
  if (flags & kFEParamFlagPos2) pos2_.Take(record.pos2.c_str());
  if (flags & kFEParamFlagPri) priority_ = ControlPriority(record.pri);
  if (flags & kFEParamFlagDisp) SetShown(record.disp);
}

// --- qnFEScriptObjScroll ---

qnFEScriptObjScroll::qnFEScriptObjScroll(qnFEScriptObjBase* parent) : qnFEScriptObjControl(parent) {
  SetType(kFEObjScroll);
}

void qnFEScriptObjScroll::SetPosition(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
  SetChanged(1);
}

void qnFEScriptObjScroll::SetArea(int32_t a, int32_t b) {
  area_[0] = a;
  area_[1] = b;
  SetChanged(1);
}

// The page size has no flag of its own: it travels under the range flag that StoreRange raises.
void qnFEScriptObjScroll::SetRange(int32_t minimum, int32_t maximum, int32_t page) {
  StoreRange(minimum, maximum);
  page_ = page;
}

void qnFEScriptObjScroll::TakeRange(int32_t* minimum, int32_t* maximum, int32_t* page) {
  TakeBounds(minimum, maximum);
  if (page) *page = page_;
}

void qnFEScriptObjScroll::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  // Each parameter sets fields of its own, so the shared ones may go first.
  SetUpSharedParameters(record);
  const uint32_t flags = record.flags;
  // A record may give one coordinate alone; the other keeps its present value. At (10, 20), a
  // record with only a y of 50 moves the bar to (10, 50).
  if (flags & (kFEParamFlagPosX | kFEParamFlagPosY))
    SetPosition(flags & kFEParamFlagPosX ? record.pos[0] : x_, flags & kFEParamFlagPosY ? record.pos[1] : y_);
  if (flags & kFEParamFlagVram) SetArea(record.vram[0], record.vram[1]);
  if (flags & kFEParamFlagPriP) secondary_priority_ = record.pri_p;
  if (flags & kFEParamFlagType) bar_type_ = record.type;
}

// --- qnFEScriptObjSlider ---

qnFEScriptObjSlider::qnFEScriptObjSlider(qnFEScriptObjBase* parent) : qnFEScriptObjControl(parent) {
  SetType(kFEObjSlider);
}

void qnFEScriptObjSlider::SetRectangle(const qnFERect& rectangle) {
  rectangle_ = rectangle;
  SetChanged(1);
}

void qnFEScriptObjSlider::SetPlaneLink(const char* name, int32_t index) {
  const char* text = name ? name : "";
  // The same link again is no change. A name that does not fit returns before the index is stored,
  // so the old name and index stay a pair.
  if (plane_name_.view() == text && plane_index_ == index) return;
  if (!plane_name_.Assign(text)) return;
  plane_index_ = index;
  SetChanged(1);
}

void qnFEScriptObjSlider::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  SetUpSharedParameters(record);
  if (record.flags & kFEParamFlagPl) SetPlaneLink(record.pl.name.c_str(), record.pl.index);
}

namespace qn::fe {

qnFEScriptObjScroll* AsScroll(qnFEScriptObjBase* object) {
  // The cast rests on the type number that the constructor sets.
  return object && object->type() == kFEObjScroll ? static_cast<qnFEScriptObjScroll*>(object) : nullptr;
}

qnFEScriptObjSlider* AsSlider(qnFEScriptObjBase* object) {
  return object && object->type() == kFEObjSlider ? static_cast<qnFEScriptObjSlider*>(object) : nullptr;
}

}  // namespace qn::fe
