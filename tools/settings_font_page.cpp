/*
 * Turns the stored font settings into a row of the face list and a set of flags, and back again.
 * Load builds the list, and SelectFace, Reset and Store then work on that same list, so Load has
 * to come first.
 */
#include "tools/settings_font_page.h"

#include <cstring>

void qnFontPageModel::SelectFace(const char* stored, size_t size) {
  // The stored name may fill its array without a NUL, so the length is bounded by the size.
  const std::string name(stored, strnlen(stored, size));
  // A name that isn't in the list falls back to the first row; -1 means there are no faces at all.
  face_row_ = list_.empty() ? -1 : 0;
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i] == name) face_row_ = static_cast<int>(i);
}

void qnFontPageModel::Load(const qnSettings& from) {
  proportional_ = from.font_proportional != 0;
  // The list is made once: proportional faces come only when the flag was
  // set as the page opened.
  list_ = faces_ ? faces_(proportional_) : std::vector<std::string>{};
  SelectFace(from.font_face, sizeof(from.font_face));
  bold_ = from.font_bold != 0;
  // The setting holds the opposite sense: font_fixed 0 means variable spacing is on.
  variable_ = from.font_fixed == 0;
  variable_enabled_ = proportional_;
  shadow_ = from.font_shadow_rightdown != 0;
  outline_ = from.font_shadow_around != 0;
}

void qnFontPageModel::Reset(const qnSettings& loaded) {
  SelectFace(loaded.font_face, sizeof(loaded.font_face));
  shadow_ = loaded.font_shadow_rightdown != 0;
  outline_ = loaded.font_shadow_around != 0;
  bold_ = false;
  proportional_ = false;
  variable_ = false;
  variable_enabled_ = true;
}

void qnFontPageModel::Store(qnSettings& to) const {
  // With no row selected, the face already in the settings stays as it is.
  if (face_row_ >= 0 && face_row_ < static_cast<int>(list_.size())) {
    std::memset(to.font_face, 0, sizeof(to.font_face));
    // Copies at most one byte less than the array, so the last zero from the memset ends the name.
    std::strncpy(to.font_face, list_[face_row_].c_str(), sizeof(to.font_face) - 1);
  }
  to.font_bold = bold_ ? 1 : 0;
  to.font_proportional = proportional_ ? 1 : 0;
  to.font_fixed = variable_ ? 0 : 1;
  to.font_shadow_rightdown = shadow_ ? 1 : 0;
  to.font_shadow_around = outline_ ? 1 : 0;
}

void qnFontPageModel::ChooseFace(int row) {
  if (row >= 0 && row < static_cast<int>(list_.size())) face_row_ = row;
}

void qnFontPageModel::SetFlag(int32_t id, bool on) {
  if (id == kIdBold) bold_ = on;
  if (id == kIdProportional) {
    proportional_ = on;
    variable_enabled_ = on;
  }
  if (id == kIdVariableSpacing && variable_enabled_) variable_ = on;
  if (id == kIdShadow) shadow_ = on;
  if (id == kIdOutline) outline_ = on;
}
