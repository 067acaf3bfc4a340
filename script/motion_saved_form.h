// Motion sets as scripts hold them, and the holders of their saved forms.
//
// A compiled script keeps a motion set by its handle (natives 294-317); the
// save-data natives keep a set's saved form (the layout in
// script/script_object_set.h) in a saved-form holder. A holder names its set
// by the set's handle, never by its address: the set may be destroyed while
// the holder lives on, and the holder then no longer reaches it.
#pragma once

#include <cstdint>

#include "core/shared_buffer.h"

class qnScriptObjectSet;

struct qnMotionSavedForm {
  uint32_t set = 0;  // the set's handle (it may name nothing any more)
  // data: the saved form; size: the bytes of the form written last (its
  // first word says the same); capacity: the block's bytes, which only grow.
  qnSharedBufferRef buffer;
};

namespace qn {

// Sets by handle: a new empty set's handle (0 when it cannot be made), the
// set of a live handle (else null), and the end of one (its Destroy empties
// the process-wide motion-script cache).
uint32_t NewMotionSet();
qnScriptObjectSet* FindMotionSet(uint32_t handle);
void DeleteMotionSet(uint32_t handle);

// A holder of the set's saved form written with start times relative to
// `now`; its handle, or 0 when the handle names no set or the form cannot
// be made.
uint32_t NewMotionSavedForm(uint32_t set_handle, int32_t now);
// A holder of a copy of a saved form read back from save data; when
// set_handle names a set, that set is restored from the copy with start
// times re-based on `now`. Its handle, or 0 when the copy cannot be made or
// the named set refuses the form as corrupt.
uint32_t NewMotionSavedFormFromBytes(uint32_t set_handle, const uint8_t* bytes, uint32_t size, int32_t now);
// Writes the holder's set again, into a larger block only when the form has
// grown. 1, or 0 when the holder or its set is gone.
int RefreshMotionSavedForm(uint32_t holder, int32_t now);
const qnMotionSavedForm* FindMotionSavedForm(uint32_t holder);
void DeleteMotionSavedForm(uint32_t holder);

}  // namespace qn
