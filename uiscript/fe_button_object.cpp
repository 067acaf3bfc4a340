/*
 * Adds to the image object what a button needs: links to neighbours by direction, an attached
 * object, a key block and a system key. Script parameters arrive as one record whose flags tell
 * which fields were given. The key block lookup is separate from any one button and works on a
 * list of grids.
 */
#include "uiscript/fe_button_object.h"

#include "uiscript/fe_param_record.h"
#include "uiscript/fe_subcommand.h"

qnFEScriptObjButton::qnFEScriptObjButton(qnFEScriptObjBase* parent) : qnFEScriptObjImage(parent) {
  SetType(kFEObjButton);
}

// The image part is set up first, then only fields whose flag is set are applied, so a parameter
// left out keeps the button's present value.
void qnFEScriptObjButton::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  SetUpImage(record);
  const uint32_t flags = record.flags;
  if (flags & kFEParamFlagSize) SetSize(record.size[0], record.size[1]);
  if (flags & kFEParamFlagEnable) SetEnabled(record.enable);
  if (flags & kFEParamFlagDefault) SetDefaultName(record.default_text.c_str());
  // The direction serves as both bit shift and array index, so the four key flags must be adjacent
  // bits in the order of the direction constants.
  for (int32_t direction = kFEKeyUp; direction <= kFEKeyRight; ++direction) {
    if (flags & (kFEParamFlagKeyU << direction))
      SetKeyLink(direction, record.keys[direction].name.c_str(), record.keys[direction].index);
  }
  if (flags & kFEParamFlagType) button_type_ = record.type;
  if (flags & kFEParamFlagKeyblock) SetKeyBlock(record.keyblock[0], record.keyblock[1], record.keyblock[2]);
  if (flags & kFEParamFlagSyskey) system_key_ = record.syskey;
}

void qnFEScriptObjButton::SetKeyLink(int32_t direction, const char* name, int32_t index) {
  if (direction < kFEKeyUp || direction > kFEKeyRight) return;
  qnFEKeyLink& link = key_links_.edit()[static_cast<size_t>(direction)];
  // When the name cannot be assigned, the index and the set mark keep their old values.
  if (!link.name.Assign(name ? name : "")) return;
  link.index = index;
  // An empty name is how a link is removed.
  link.set = link.name.empty() ? 0 : 1;
}

const qnFEKeyLink& qnFEScriptObjButton::key_link(int32_t direction) const {
  // A direction out of range gets this shared unset link, so the returned reference is valid for
  // any input.
  static const qnFEKeyLink kNone;
  return direction >= kFEKeyUp && direction <= kFEKeyRight ? key_links_.get()[static_cast<size_t>(direction)] : kNone;
}

void qnFEScriptObjButton::AttachObject(const char* name, int32_t index) {
  if (!attached_name_.Assign(name ? name : "")) return;
  attached_set_ = 1;
  attached_index_ = index;
}

void qnFEScriptObjButton::DetachObject() {
  attached_set_ = 0;
  attached_name_.Clear();
  attached_index_ = 0;
}

int32_t qnFEScriptObjButton::GetAttachedObject(const char** name, int32_t* index) const {
  // With nothing attached the outputs are not written, so callers must check the result first. The
  // name points into this button and should not be kept across a later attach or detach.
  if (attached_set_) {
    if (name) *name = attached_name_.c_str();
    if (index) *index = attached_index_;
  }
  return attached_set_;
}

int32_t qnFEScriptObjButton::NextKeyBlock(const std::vector<qnFEKeyBlock>& blocks, int32_t block, int32_t direction) {
  const auto count = static_cast<int64_t>(blocks.size());
  if (block < 0 || block >= count) return -1;
  const qnFEKeyBlock& grid = blocks[static_cast<size_t>(block)];
  int32_t next = -1;
  switch (direction) {
    case kFEKeyUp: next = grid.up; break;
    case kFEKeyDown: next = grid.down; break;
    case kFEKeyLeft: next = grid.left; break;
    case kFEKeyRight: next = grid.right; break;
    default: return -1;
  }
  // A neighbour outside the list counts as none: with three blocks, 2 is returned as it is and 3
  // becomes -1.
  return next >= 0 && next < count ? next : -1;
}

namespace qn::fe {

qnFEScriptObjButton* AsButton(qnFEScriptObjBase* object) {
  // The cast relies on the type code set in the constructor; null or an object with another code
  // gives null.
  return object && object->type() == kFEObjButton ? static_cast<qnFEScriptObjButton*>(object) : nullptr;
}

const qnFEScriptObjButton* AsButton(const qnFEScriptObjBase* object) {
  return object && object->type() == kFEObjButton ? static_cast<const qnFEScriptObjButton*>(object) : nullptr;
}

}  // namespace qn::fe
