// The description of one font and the font made from it, made again only when
// it is asked for after a real change (height, weight, quality or face).
#pragma once

#include <cstdint>

namespace pf {
class Font;
}

// The logical-font record the engine keeps; the face name is Shift-JIS.
struct qnLogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t charset = 128;  // Shift-JIS
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;
  char face_name[32] = {};
};

// Longest face name a description keeps, without its NUL.
inline constexpr int kFaceNameMaxBytes = 31;

// "ＭＳ ゴシック" in Shift-JIS: the face every holder starts with.
extern const char kDefaultFaceName[];

class qnFontHolder {
 public:
  qnFontHolder();
  ~qnFontHolder();
  qnFontHolder(const qnFontHolder&) = delete;
  qnFontHolder& operator=(const qnFontHolder&) = delete;

  // The font for the current description, made first when it changed; null
  // when the system has no face for it.
  pf::Font* GetFont();
  // Each setter marks the holder dirty only when the value really changes. 1.
  int SetHeight(int32_t height);
  int SetWeight(int32_t weight);
  int SetQuality(uint8_t quality);
  // Keeps at most 31 bytes, cut before a double-byte character that would not fit.
  int SetFaceName(const char* name);
  void DeleteFont();
  void Release() { DeleteFont(); }

  const qnLogFont& Description() const { return descriptions_[current_]; }
  bool IsDirty() const { return dirty_ != 0; }

 private:
  pf::Font* font_ = nullptr;
  qnLogFont descriptions_[32];  // only the first is ever used
  int32_t current_ = 0;
  int32_t dirty_ = 1;
};

// Copies a Shift-JIS text into `destination` (capacity bytes including the
// NUL), cutting at a character boundary; returns the bytes copied.
int CopySjisBounded(char* destination, int capacity, const char* source);
