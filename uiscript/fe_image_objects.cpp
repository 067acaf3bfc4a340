/*
 * Holds the picture objects' state: place, scale, priority, clip, cell, file name and pending
 * picture requests. Setters mark the object, its file or its clip as changed, and the Take methods
 * report such a flag and clear it. A parameter record sets the start values through these setters;
 * a motion gets its base state from WriteMotionState, and AdvanceOwnMotion feeds each step's
 * result back through the setters. Sums of coordinates and priorities are made in 64 bits and held
 * at the ends of int32.
 */
#include "uiscript/fe_image_objects.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/shared_buffer.h"
#include "script/script_object_set.h"
#include "uiscript/fe_param_record.h"

namespace qn {

// Converting a float outside int32, or a NaN, is undefined in C++, so those cases are answered
// first. The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t FETruncate(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t FEAddHeld(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + b;
  return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

}  // namespace qn

namespace {

// A sum made in 64 bits, held at the ends of int32.
int32_t HoldInt32(int64_t value) {
  return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

// Gives up one count and deletes the holder when that was the last; null is accepted.
void ReleaseHolder(qnSharedBufferRef* holder) {
  if (holder && --holder->holder_count == 0) qnSharedBufferRef::Delete(holder);
}

}  // namespace

// --- qnFEScriptObjCImage ---

qnFEScriptObjCImage::qnFEScriptObjCImage(qnFEScriptObjBase* parent) : qnFEScriptObjBase(parent) {
  SetType(kFEObjCImage);
}

void qnFEScriptObjCImage::SetPosition(float x, float y) {
  // The comparison has to come before the stores, or no move would be noticed.
  if (x != position_x_ || y != position_y_) SetChanged(1);
  position_x_ = x;
  position_y_ = y;
}

void qnFEScriptObjCImage::SetBase(float x, float y) {
  if (x != base_x_ || y != base_y_) SetChanged(1);
  base_x_ = x;
  base_y_ = y;
}

void qnFEScriptObjCImage::SetScale(float x, float y) {
  if (x != scale_x_ || y != scale_y_) SetChanged(1);
  scale_x_ = x;
  scale_y_ = y;
}

void qnFEScriptObjCImage::SetRotation(float radians) {
  if (radians != rotation_) SetChanged(1);
  rotation_ = radians;
}

void qnFEScriptObjCImage::SetBlend(int32_t blend) {
  if (blend != blend_) SetChanged(1);
  blend_ = blend;
}

void qnFEScriptObjCImage::SetShown(int32_t shown) {
  if (shown == shown_) return;
  // Only a turn between hidden and shown counts: 1 then 2 is still one
  // image shown on its plane.
  if ((shown != 0) != (shown_ != 0)) display_count_ += shown != 0 ? 1 : -1;
  shown_ = shown;
  SetChanged(1);
}

void qnFEScriptObjCImage::SetPlaneLink(const char* name, int32_t index) {
  const char* text = name ? name : "";
  if (plane_name_.view() == text && plane_index_ == index) return;
  if (!plane_name_.Assign(text)) return;
  plane_index_ = index;
  SetChanged(1);
}

void qnFEScriptObjCImage::SetColour(uint32_t colour) {
  if (colour != colour_) SetChanged(1);
  colour_ = colour;
  // Asked for even when the colour is the same, unlike the changed mark above.
  SetRebuild(1);
}

void qnFEScriptObjCImage::SetSize(int32_t width, int32_t height) {
  if (width != width_ || height != height_) {
    SetChanged(1);
    SetRebuild(1);
  }
  width_ = width;
  height_ = height;
  // Until key_fixed_ is set, the key position follows the size: 100 by 40 puts it at (84, 32),
  // replacing whatever SetKeyPosition stored.
  if (!key_fixed_) {
    key_x_ = HoldInt32(int64_t{width} - 16);
    key_y_ = HoldInt32(int64_t{height} - 8);
  }
}

void qnFEScriptObjCImage::SetKeyPosition(int32_t x, int32_t y) {
  if (x != key_x_ || y != key_y_) SetChanged(1);
  key_x_ = x;
  key_y_ = y;
}

void qnFEScriptObjCImage::SetTone(int32_t red, int32_t green, int32_t blue) {
  if (red != tone_[0] || green != tone_[1] || blue != tone_[2]) SetChanged(1);
  tone_[0] = red;
  tone_[1] = green;
  tone_[2] = blue;
  file_changed_ = 1;
}

void qnFEScriptObjCImage::SetCoordinateMode(int32_t mode) {
  if (mode != coordinate_mode_) SetChanged(1);
  coordinate_mode_ = mode;
}

// Takes a width and height but stores far edges: (10, 20, 100, 50) becomes the rectangle 10, 20,
// 110, 70.
void qnFEScriptObjCImage::SetClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  // A far edge past the end of int32 is the same as one at it for any picture.
  clip_ = {x, y, HoldInt32(int64_t{x} + width), HoldInt32(int64_t{y} + height)};
  clip_changed_ = 1;
  SetChanged(1);
}

void qnFEScriptObjCImage::SetPriority(int32_t p) {
  if (p == stored_priority_) return;
  previous_priority_ = stored_priority_;
  priority_changed_ = 1;
  stored_priority_ = HoldInt32(int64_t{p} + qn::kFEImagePriorityOffset);
}

int32_t qnFEScriptObjCImage::TakeClip(qnFERect* clip) {
  // An empty clip is replaced by the picture's rectangle for good, not just for this answer. The
  // returned flag still tells only whether SetClip ran since the last call.
  if (clip_.empty() && has_picture_) clip_ = picture_rect_;
  if (clip) *clip = clip_;
  const int32_t changed = clip_changed_;
  clip_changed_ = 0;
  return changed;
}

void qnFEScriptObjCImage::GetAbsolutePosition(int32_t* x, int32_t* y) const {
  int64_t sum_x = 0;
  int64_t sum_y = 0;
  // A tree has no cycles, so the walk ends at the first parent that is no IMAGE.
  for (const qnFEScriptObjBase* at = this;;) {
    const auto* image = static_cast<const qnFEScriptObjCImage*>(at);
    // Each level is truncated before it is added, so fractions do not build up over the levels: an
    // image at 1.6 in a parent at 1.6 gives 2, not 3.
    sum_x += qn::FETruncate(image->origin_x_ + image->position_x_ - image->base_x_);
    sum_y += qn::FETruncate(image->origin_y_ + image->position_y_ - image->base_y_);
    at = at->parent();
    // Only a parent of exactly this type adds its place, which also makes the cast at the top of
    // the loop valid; a button as parent ends the walk.
    if (!at || at->type() != kFEObjImage) break;
  }
  if (x) *x = HoldInt32(sum_x);
  if (y) *y = HoldInt32(sum_y);
}

void qnFEScriptObjCImage::SetUpImageCommon(const qnFEScriptParamRecord& record) {
  const uint32_t flags = record.flags;
  // Either coordinate may come alone; the missing one is passed as it stands, so it counts as no
  // move.
  if (flags & (kFEParamFlagPosX | kFEParamFlagPosY)) {
    SetPosition(flags & kFEParamFlagPosX ? static_cast<float>(record.pos[0]) : position_x_,
                flags & kFEParamFlagPosY ? static_cast<float>(record.pos[1]) : position_y_);
  }
  if (flags & kFEParamFlagPos2) cell_refs_.edit().pos2.Take(record.pos2.c_str());
  if (flags & kFEParamFlagSize2) cell_refs_.edit().size2.Take(record.size2.c_str());
  if (flags & kFEParamFlagPl) SetPlaneLink(record.pl.name.c_str(), record.pl.index);
  if (flags & kFEParamFlagBlend) SetBlend(record.blend);
  if (flags & kFEParamFlagPri) {
    SetPriority(record.pri);
    // The layer keeps the plain PRI, while SetPriority stores it with the offset added.
    layer_ = record.pri;
  }
  if (flags & kFEParamFlagDisp) SetShown(record.disp);
}

void qnFEScriptObjCImage::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  SetUpImageCommon(record);
  if (record.flags & kFEParamFlagSize) SetSize(record.size[0], record.size[1]);
  if (record.flags & kFEParamFlagColor) SetColour(static_cast<uint32_t>(record.color));
}

void qnFEScriptObjCImage::WriteMotionState() {
  qnMotionState state{};
  state.base[0] = base_x_;
  state.base[1] = base_y_;
  // The offset comes off here because SetPriority adds it again when AdvanceOwnMotion brings the
  // value back. A stored 25 goes out as 5 and returns as 25; without this the priority would climb
  // with every round.
  state.base[2] = static_cast<float>(static_cast<int64_t>(stored_priority_) - qn::kFEImagePriorityOffset);
  state.position[0] = position_x_;
  state.position[1] = position_y_;
  state.scale[0] = scale_x_;
  state.scale[1] = scale_y_;
  state.scale[2] = 1.0f;
  // The blend travels in the top byte of the motion's colour, where AdvanceOwnMotion reads it
  // back. Only its low eight bits fit: 128 becomes 0x80000000, and 256 would come back as 0.
  state.colour = static_cast<uint32_t>(blend_ & 0xff) << 24;
  state.rotation[2] = rotation_;
  motions().SetBaseState(state);
}

qnFEChannelState qnFEScriptObjCImage::ChannelState() const {
  qnFEChannelState state;
  // Panels and the table objects read as objects that show nothing moving.
  if (type() != kFEObjCImage && type() != kFEObjImage && type() != kFEObjButton) return state;
  state.base[0] = base_x_;
  state.base[1] = base_y_;
  state.base[2] = static_cast<float>(stored_priority_);
  state.position[0] = position_x_;
  state.position[1] = position_y_;
  state.rotation[2] = rotation_;
  state.scale[0] = scale_x_;
  state.scale[1] = scale_y_;
  state.scale[2] = 1.0f;
  state.colour = colour_;
  return state;
}

int32_t qnFEScriptObjCImage::AdvanceOwnMotion(uint32_t time) {
  // When the base class reports no step, the object keeps its values. Otherwise position, blend,
  // scale, rotation and base go through setters that compare first, so a motion standing still
  // does not mark the object through them.
  if (!qnFEScriptObjBase::AdvanceOwnMotion(time)) return 0;
  const qnMotionState& state = motions().working_state();
  SetPosition(state.position[0], state.position[1]);
  SetBlend(static_cast<int32_t>(state.colour >> 24));
  SetScale(state.scale[0], state.scale[1]);
  SetRotation(state.rotation[2]);
  SetBase(state.base[0], state.base[1]);
  SetPriority(qn::FETruncate(state.base[2]));
  return 1;
}

// --- qnFEScriptObjImage ---

qnFEScriptObjImage::qnFEScriptObjImage(qnFEScriptObjBase* parent) : qnFEScriptObjCImage(parent) {
  // The base constructor has already set kFEObjCImage; this later call replaces it, and AsImage
  // depends on the difference.
  SetType(kFEObjImage);
}

// Gives back the count that SetLoadedPicture took.
qnFEScriptObjImage::~qnFEScriptObjImage() { ReleaseHolder(loaded_picture_); }

bool qnFEScriptObjImage::SetFileName(const char* text) {
  const std::string_view name = text ? text : "";
  // A name that does not fit is refused before anything is stored, so the old name stays and no
  // file change is marked.
  if (!qnFEFixedText<qn::kFEImageFileNameSize>::Fits(name)) return false;
  file_name_.assign(name);
  SetFileChanged(1);
  return true;
}

void qnFEScriptObjImage::SetCell(int32_t cell) {
  // The upper limit holds only while the cell table is in use; without a table the cell number is
  // taken as it is.
  if (cell_table_in_use_ && cell > qn::kFECellTableSize - 1) return;
  // After a table entry has changed, the same cell may map to another picture, so cell_forced_
  // lets an equal number through once. With cell 2 set and slot 2 rewritten, SetCell(2) still
  // marks the file changed.
  if (cell == cell_ && !cell_forced_) return;
  cell_forced_ = 0;
  SetFileChanged(1);
  cell_ = cell;
}

int32_t qnFEScriptObjImage::MapCell(int32_t n) const {
  if (!cell_table_in_use_) return n;
  // A negative cell reads no slot of the table, as one above it reads none.
  return n >= 0 && n < qn::kFECellTableSize ? cell_table_.get()[n] : 0;
}

int32_t qnFEScriptObjImage::cell_table(int32_t slot) const {
  return slot >= 0 && slot < qn::kFECellTableSize ? cell_table_.get()[slot] : 0;
}

void qnFEScriptObjImage::SetCellTableEntry(int32_t slot, int32_t value) {
  if (slot < 0 || slot >= qn::kFECellTableSize) return;
  cell_table_.edit()[slot] = value;
  // The entry itself marks no file change; that waits for the next SetCell.
  cell_forced_ = 1;
  cell_table_in_use_ = 1;
}

void qnFEScriptObjImage::RequestCopy(const char* name, int32_t index, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {
  Requests& requests = requests_.edit();
  // A name that does not fit leaves an earlier request whole. One that fits overwrites it, as only
  // one copy can be pending.
  if (!requests.copy_source.name.Assign(name ? name : "")) return;
  requests.copy_source.index = index;
  requests.copy_rect = {x, y, width, height};
  copy_pending_ = 1;
}

void qnFEScriptObjImage::RequestReference(const char* name, int32_t index) {
  Requests& requests = requests_.edit();
  if (!requests.reference_source.name.Assign(name ? name : "")) return;
  requests.reference_source.index = index;
  reference_pending_ = 1;
}

// Taking the copy also drops a pending reference and the file's changed flag, so a caller that
// needs those must read them first. TakeReference does the same the other way round.
int32_t qnFEScriptObjImage::TakeCopy() {
  const int32_t pending = copy_pending_;
  copy_pending_ = 0;
  reference_pending_ = 0;
  SetFileChanged(0);
  return pending;
}

int32_t qnFEScriptObjImage::TakeReference() {
  const int32_t pending = reference_pending_;
  copy_pending_ = 0;
  reference_pending_ = 0;
  SetFileChanged(0);
  return pending;
}

void qnFEScriptObjImage::SetAnimationFile(const char* text) {
  if (!animation_file_.edit().Assign(text ? text : "")) return;
  animation_changed_ = 1;
}

void qnFEScriptObjImage::SetAnimation(int32_t on) {
  animation_on_ = on;
  animation_changed_ = 1;
}

int32_t qnFEScriptObjImage::TakeAnimationChanged() {
  const int32_t changed = animation_changed_;
  animation_changed_ = 0;
  return changed;
}

void qnFEScriptObjImage::SetLoadedPicture(qnSharedBufferRef* holder) {
  if (holder == loaded_picture_) return;
  // The object takes a count of its own beside the caller's. Passing null only lets go of the old
  // picture.
  if (holder) ++holder->holder_count;
  ReleaseHolder(loaded_picture_);
  loaded_picture_ = holder;
}

void qnFEScriptObjImage::SetUpImage(const qnFEScriptParamRecord& record) {
  if (record.flags & kFEParamFlagFile) SetFileName(record.file.c_str());
  SetUpImageCommon(record);
  // The cell goes before the table entries: the first entry puts the table in use, and SetCell
  // would then ignore a number past its last slot.
  if (record.flags & kFEParamFlagIdn) SetCell(record.idn);
  // Each bit of id_flags stands for one slot: a value of 5 sets slots 0 and 2 and leaves the
  // others alone.
  for (int32_t slot = 0; slot < qn::kFECellTableSize; ++slot)
    if (record.id_flags & (1u << slot)) SetCellTableEntry(slot, record.ids[slot]);
}

void qnFEScriptObjImage::SetUpFromParameters(const qnFEScriptParamRecord& record) { SetUpImage(record); }

void qnFECellRef::Take(const char* reference) {
  // Split into fresh locals, so nothing of an earlier reference is left in the new one.
  qnFEFixedText<128> cell;
  int32_t cell_number = 0;
  qn::fe::SplitCellReference(reference, &cell, &cell_number);
  name = cell;
  number = cell_number;
  set = 1;
}

namespace qn::fe {

void SplitCellReference(const char* text, qnFEFixedText<128>* name, int32_t* number) {
  // The last colon divides the text, so a name may hold colons itself: "a:b:3" gives "a:b" and 3.
  // Without a colon, or without digits after it, the number is 0. The text must not be null.
  const char* colon = std::strrchr(text, ':');
  if (!colon) {
    name->Assign(text);
    *number = 0;
    return;
  }
  name->Assign(std::string_view(text, static_cast<size_t>(colon - text)));
  *number = static_cast<int32_t>(std::strtol(colon + 1, nullptr, 10));
}

qnFEScriptObjCImage* AsCImage(qnFEScriptObjBase* object) {
  return object && IsImageFamily(object->type()) ? static_cast<qnFEScriptObjCImage*>(object) : nullptr;
}

qnFEScriptObjImage* AsImage(qnFEScriptObjBase* object) {
  // The plain CIMAGE belongs to the family but lacks the fields of qnFEScriptObjImage, so it is
  // left out before the cast.
  return object && IsImageFamily(object->type()) && object->type() != kFEObjCImage
             ? static_cast<qnFEScriptObjImage*>(object)
             : nullptr;
}

const qnFEScriptObjCImage* AsCImage(const qnFEScriptObjBase* object) {
  // The const is cast away only to share the type check; nothing is written, and the result is
  // const again.
  return AsCImage(const_cast<qnFEScriptObjBase*>(object));
}

const qnFEScriptObjImage* AsImage(const qnFEScriptObjBase* object) {
  return AsImage(const_cast<qnFEScriptObjBase*>(object));
}

}  // namespace qn::fe
