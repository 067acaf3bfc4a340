/*
 * Keeps motion sets and the holders of their saved forms in the global handle table, under a
 * handle type for each. A new object is registered last and freed if the table gives no handle;
 * deletion takes it out of the table first. A holder finds its set again through the stored handle
 * at each refresh.
 */
#include "script/motion_saved_form.h"

#include <cstring>
#include <new>

#include "core/handle_table.h"
#include "script/script_object_set.h"

namespace qn {

uint32_t NewMotionSet() {
  auto* set = new (std::nothrow) qnScriptObjectSet();
  if (!set) return 0;
  const uint32_t handle = HandleTable::Global().Add(HandleType::kScriptObjectSet, set);
  // Handle 0 means the table did not take the set, so it is still owned here.
  if (handle == 0) delete set;
  return handle;
}

qnScriptObjectSet* FindMotionSet(uint32_t handle) {
  return HandleTable::Global().Get<qnScriptObjectSet>(handle, HandleType::kScriptObjectSet);
}

void DeleteMotionSet(uint32_t handle) {
  auto* set = static_cast<qnScriptObjectSet*>(HandleTable::Global().Remove(handle, HandleType::kScriptObjectSet));
  if (!set) return;
  set->Destroy();
  delete set;
}

namespace {

qnMotionSavedForm* MutableSavedForm(uint32_t holder) {
  return HandleTable::Global().Get<qnMotionSavedForm>(holder, HandleType::kMotionSavedForm);
}

// Takes ownership of the form: on failure both buffer and form are already freed, and the caller
// must not touch them again.
uint32_t AddSavedForm(qnMotionSavedForm* form) {
  const uint32_t handle = HandleTable::Global().Add(HandleType::kMotionSavedForm, form);
  if (handle == 0) {
    form->buffer.Release();
    delete form;
  }
  return handle;
}

// Writes the set's form into the holder's block, replacing the block by a
// larger one when the form does not fit. False when the form cannot be made.
bool WriteSavedForm(qnMotionSavedForm* form, const qnScriptObjectSet& set, int32_t now) {
  // The first pass, without a destination, only yields the size; the second writes. Both need the
  // same now and an unchanged set, as the sizes are compared.
  const int32_t size = set.Serialize(nullptr, now);
  if (size <= 0) return false;
  const uint32_t needed = static_cast<uint32_t>(size);
  if (!form->buffer.data || form->buffer.capacity < needed) {
    // The new block is obtained before the old one is released, so a failed allocation leaves the
    // previous form intact. With a capacity of 100, a form of 80 reuses the block and one of 120
    // replaces it.
    qnSharedBufferRef larger;
    if (!larger.Allocate(needed)) return false;
    form->buffer.Release();
    form->buffer = larger;
  }
  if (set.Serialize(form->buffer.data, now) != size) return false;
  form->buffer.size = needed;
  return true;
}

}  // namespace

uint32_t NewMotionSavedForm(uint32_t set_handle, int32_t now) {
  const qnScriptObjectSet* set = FindMotionSet(set_handle);
  if (!set) return 0;
  auto* form = new (std::nothrow) qnMotionSavedForm();
  if (!form) return 0;
  form->set = set_handle;
  if (!WriteSavedForm(form, *set, now)) {
    form->buffer.Release();
    delete form;
    return 0;
  }
  return AddSavedForm(form);
}

uint32_t NewMotionSavedFormFromBytes(uint32_t set_handle, const uint8_t* bytes, uint32_t size, int32_t now) {
  if (!bytes && size > 0) return 0;
  auto* form = new (std::nothrow) qnMotionSavedForm();
  if (!form) return 0;
  form->set = set_handle;
  if (!form->buffer.Allocate(size)) {
    delete form;
    return 0;
  }
  if (size > 0) std::memcpy(form->buffer.data, bytes, size);
  qnScriptObjectSet* set = FindMotionSet(set_handle);
  // A handle that names no set is no failure: the holder is still made and keeps the bytes, but a
  // refresh returns 0 while the set cannot be found.
  if (set && !set->Restore(form->buffer.data, size, now)) {
    form->buffer.Release();
    delete form;
    return 0;
  }
  return AddSavedForm(form);
}

int RefreshMotionSavedForm(uint32_t holder, int32_t now) {
  qnMotionSavedForm* form = MutableSavedForm(holder);
  if (!form) return 0;
  const qnScriptObjectSet* set = FindMotionSet(form->set);
  if (!set) return 0;
  return WriteSavedForm(form, *set, now) ? 1 : 0;
}

const qnMotionSavedForm* FindMotionSavedForm(uint32_t holder) { return MutableSavedForm(holder); }

void DeleteMotionSavedForm(uint32_t holder) {
  // Only the holder and its buffer end here; the set it names is left alone.
  auto* form = static_cast<qnMotionSavedForm*>(HandleTable::Global().Remove(holder, HandleType::kMotionSavedForm));
  if (!form) return;
  form->buffer.Release();
  delete form;
}

}  // namespace qn
