/*
 * Keeps a font description and makes the system font from it on demand. The setters compare, store
 * and raise dirty_, while GetFont does the deleting and making, so several changes in a row cost
 * one new font. A pointer from GetFont goes stale when a later call remakes the font or DeleteFont
 * runs.
 */
#include "graphics/font_holder.h"

#include <cstring>

#include "core/util_text.h"
#include "platform/font/font.h"

const char kDefaultFaceName[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

int CopySjisBounded(char* destination, int capacity, const char* source) {
  if (!destination || capacity <= 0) return 0;
  int used = 0;
  if (source) {
    while (source[used] != '\0') {
      int n = static_cast<int>(qn::CharLength(source + used));
      // With capacity 32 and 30 bytes used, a two-byte character would need 32 of the 31 usable
      // bytes, so the copy stops at 30.
      if (used + n > capacity - 1) break;
      std::memcpy(destination + used, source + used, n);
      used += n;
    }
  }
  destination[used] = '\0';
  return used;
}

qnFontHolder::qnFontHolder() {
  CopySjisBounded(descriptions_[0].face_name, sizeof(descriptions_[0].face_name), kDefaultFaceName);
}

qnFontHolder::~qnFontHolder() { DeleteFont(); }

pf::Font* qnFontHolder::GetFont() {
  if (dirty_) {
    if (font_) pf::DeleteFont(font_);
    const qnLogFont& d = descriptions_[current_];
    pf::FontDesc desc;
    desc.height = d.height;
    desc.weight = d.weight;
    desc.quality = d.quality;
    desc.face = d.face_name;
    font_ = pf::CreateFont(desc);
    // Cleared even if no font was made, so a failed face is not tried again until something
    // changes.
    dirty_ = 0;
  }
  return font_;
}

int qnFontHolder::SetHeight(int32_t height) {
  if (descriptions_[current_].height != height) {
    descriptions_[current_].height = height;
    dirty_ = 1;
  }
  return 1;
}

int qnFontHolder::SetWeight(int32_t weight) {
  if (descriptions_[current_].weight != weight) {
    descriptions_[current_].weight = weight;
    dirty_ = 1;
  }
  return 1;
}

int qnFontHolder::SetQuality(uint8_t quality) {
  if (descriptions_[current_].quality != quality) {
    descriptions_[current_].quality = quality;
    dirty_ = 1;
  }
  return 1;
}

int qnFontHolder::SetFaceName(const char* name) {
  char cut[sizeof(qnLogFont::face_name)];
  CopySjisBounded(cut, sizeof(cut), name ? name : "");
  // Comparing the cut form keeps an overlong name, set twice, from forcing a second remake.
  if (std::strcmp(cut, descriptions_[current_].face_name) != 0) {
    std::memcpy(descriptions_[current_].face_name, cut, sizeof(cut));
    dirty_ = 1;
  }
  return 1;
}

void qnFontHolder::DeleteFont() {
  if (font_) pf::DeleteFont(font_);
  font_ = nullptr;
  dirty_ = 1;
}
