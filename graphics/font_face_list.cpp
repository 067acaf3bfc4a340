/*
 * Collects the names of matching font faces into one shared buffer of fixed-size slots. Enumerate
 * runs the same filter over the system's faces twice, first to size the buffer and then to fill
 * it. The filter reads its conditions from the list itself, so they are written before the first
 * pass.
 */
#include "graphics/font_face_list.h"

#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/font_holder.h"
#include "platform/font/font.h"

namespace {

bool Accepts(const qnFontFaceList& list, const pf::FontFamilyInfo& face) {
  if ((face.font_type & pf::kTrueTypeFontType) == 0) return false;
  // The upper four bits hold the font family and are masked off before the pitch is compared.
  bool fixed = (face.pitch_and_family & 0x0F) == pf::kFixedPitch;
  if (!fixed && !list.proportional_allowed) return false;
  if (face.charset != list.charset) return false;
  bool vertical = !face.full_name.empty() && face.full_name[0] == '@';
  return vertical == (list.vertical_faces != 0);
}

}  // namespace

void qnFontFaceList::Enumerate(int proportional_allowed, qnFontFaceList* list, void* /*window*/) {
  if (!list) return;
  list->charset = 128;
  list->vertical_faces = 0;
  list->proportional_allowed = proportional_allowed;
  list->count = 0;
  list->names = nullptr;

  int32_t counted = 0;
  pf::EnumFontFamilies([&](const pf::FontFamilyInfo& face) {
    if (Accepts(*list, face)) ++counted;
    return true;
  });
  if (counted == 0) return;
  list->names = static_cast<char*>(qn::AllocSharedBuffer(uint64_t(counted) * kFaceListSlotBytes));
  // The count is still 0 here, so after a failed allocation GetName finds no names.
  if (!list->names) return;
  std::memset(list->names, 0, size_t(counted) * kFaceListSlotBytes);
  // The families may change between the passes; never copy more than counted.
  pf::EnumFontFamilies([&](const pf::FontFamilyInfo& face) {
    if (list->count >= counted) return false;
    if (!Accepts(*list, face)) return true;
    // Slot 2 starts at byte 128; a long name is cut to at most 63 bytes plus its NUL.
    CopySjisBounded(list->names + size_t(list->count) * kFaceListSlotBytes, kFaceListSlotBytes, face.full_name.c_str());
    ++list->count;
    return true;
  });
}

int qnFontFaceList::GetName(int n, char* buffer) const {
  if (n < 0 || n >= count || !names || !buffer) return 0;
  std::memcpy(buffer, names + size_t(n) * kFaceListSlotBytes, kFaceListSlotBytes);
  return 1;
}

void qnFontFaceList::Release() {
  qn::ReleaseSharedBuffer(names);
  names = nullptr;
  count = 0;
}
