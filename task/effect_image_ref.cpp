/*
 * Looks up script images by id and keeps a counted reference to one, handing out its picture only
 * when that is usable and large enough.
 */
#include "task/effect_image_ref.h"

#include "core/handle_table.h"
#include "graphics/image_handle.h"

namespace qn {

qnImageHandle* ScriptImageById(uint32_t id) {
  return id ? HandleTable::Global().Get<qnImageHandle>(id, HandleType::kImage) : nullptr;
}

bool EffectImageRef::Take(uint32_t script_image_id) {
  qnImageHandle* fresh = ScriptImageById(script_image_id);
  if (fresh) fresh->AddRef();
  // The new reference is added before the old one goes, so taking the same image again cannot free
  // it in between.
  Reset();
  handle_ = fresh;
  return fresh != nullptr;
}

void EffectImageRef::MoveFrom(EffectImageRef& other) {
  if (&other == this) return;
  Reset();
  handle_ = other.handle_;
  other.handle_ = nullptr;
}

void EffectImageRef::Reset() {
  qnImageHandle::ReleaseIfSet(handle_);
  handle_ = nullptr;
}

qnImage* EffectImageRef::Covering(int64_t right, int64_t bottom) const {
  qnImage* image = handle_ ? handle_->image : nullptr;
  if (!image || !image->pixels || image->bpp != 4) return nullptr;
  // Both are exclusive ends: right equal to the width still fits.
  if (right > int64_t{image->width} || bottom > int64_t{image->height}) return nullptr;
  return image;
}

}  // namespace qn
