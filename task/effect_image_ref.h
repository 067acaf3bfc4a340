// A script picture that an effect keeps using across frames. Scripts name
// pictures by image ids and may release an id at any time; the effect takes
// a use of the picture's handle for as long as it keeps the id, so a released
// id never leaves the effect reading freed pixels.
#pragma once

#include <cstdint>

class qnImage;
struct qnImageHandle;

namespace qn {

class EffectImageRef {
 public:
  EffectImageRef() = default;
  ~EffectImageRef() { Reset(); }
  EffectImageRef(const EffectImageRef&) = delete;
  EffectImageRef& operator=(const EffectImageRef&) = delete;

  // Takes a use of the handle the id names (a stale or foreign id names
  // none) and lets go of the one held before; false when the id names none.
  bool Take(uint32_t script_image_id);
  // Takes over another reference's use (the other one is left empty).
  void MoveFrom(EffectImageRef& other);
  void Reset();

  qnImageHandle* handle() const { return handle_; }
  // The handle's picture when it has 32-bit pixels covering (0, 0) to
  // (right, bottom), else null. The handle may have been given another
  // picture since it was taken, so every use asks anew.
  qnImage* Covering(int64_t right, int64_t bottom) const;

 private:
  qnImageHandle* handle_ = nullptr;
};

// The handle a script's image id names, or null.
qnImageHandle* ScriptImageById(uint32_t id);

}  // namespace qn
