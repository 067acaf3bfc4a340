// Fonts and glyph bitmaps in place of the original platform's GDI font calls.
//
// The engine describes a font as it always did (height, weight, quality, a
// Shift-JIS face name) and asks for the figures GDI gave it: the ascent, a
// 65-level grey bitmap of one character with its black box, origin and cell
// increment, the extent of a short text, and the list of installed families.
// Faces that games name ("ＭＳ ゴシック", "ＭＳ Ｐゴシック", ...) are mapped onto
// the installed Japanese fonts; character codes are code page 932.
//
// Fonts may be used from any thread; one font object is not shared between
// threads at the same time by the engine, but the faces behind them are, and
// are guarded here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pf {

// Returned by GetGlyphGray8 when the call fails, as GDI did.
inline constexpr uint32_t kGdiError = 0xFFFFFFFFu;

// The parts of a logical font the engine varies. The face name is Shift-JIS.
struct FontDesc {
  int32_t height = 0;    // < 0: character height (em) in pixels; > 0: cell height; 0: default
  int32_t weight = 400;  // 700 and above draw bold (synthesised where the face has no bold)
  uint8_t quality = 0;   // 3 non-anti-aliased, 4 anti-aliased: both give grey levels here
  std::string face;      // Shift-JIS, as a game or the settings name it
};

struct FontTextMetrics {
  int32_t ascent = 0;  // from the face's Windows ascent, rounded as GDI does
  int32_t descent = 0;
  int32_t height = 0;  // ascent + descent
};

struct FontGlyphMetrics {
  uint32_t black_box_x = 0;  // width of the inked box in pixels
  uint32_t black_box_y = 0;
  int32_t origin_x = 0;    // left bearing of the black box
  int32_t origin_y = 0;    // baseline to the top of the black box, positive up
  int16_t cell_inc_x = 0;  // advance
  int16_t cell_inc_y = 0;
};

class Font;

// A font for the description; null when no face can be found at all.
Font* CreateFont(const FontDesc& desc);
void DeleteFont(Font* font);

// Fonts made so far in this process (for tests that count creations).
uint64_t FontCreationCount();

bool GetFontTextMetrics(Font* font, FontTextMetrics* out);

// The glyph of a Shift-JIS code (lead * 256 + trail, or one byte) as a grey
// bitmap: black_box_y rows top-down, each black_box_x bytes padded to a
// multiple of 4, values 0..64. With a null buffer returns the byte count the
// bitmap needs; otherwise writes it when `capacity` suffices and returns the
// byte count. 0 for a glyph with no ink (spaces, codes without a glyph) and
// kGdiError for a failure (a buffer too small, no font).
uint32_t GetGlyphGray8(Font* font, uint16_t code, FontGlyphMetrics* metrics, uint8_t* buffer, uint32_t capacity);

// Width (sum of advances) and height of a Shift-JIS text; false when the text
// does not convert or the font is null.
bool GetTextExtent(Font* font, const char* sjis, int length, int32_t* cx, int32_t* cy);

// Glyph bitmaps are cached per face, size, weight and code; benchmarks switch
// the cache off to measure the rasteriser itself.
void SetGlyphCacheEnabled(bool enabled);
void ClearGlyphCache();

// One family as the enumeration reports it.
struct FontFamilyInfo {
  std::string full_name;         // Shift-JIS, at most 63 bytes
  uint32_t font_type = 0;        // kTrueTypeFontType when the face has TrueType or CFF outlines
  uint8_t charset = 0;           // kShiftJisCharset when the face covers Japanese
  uint8_t pitch_and_family = 0;  // low four bits: 1 fixed pitch, 2 variable pitch
};
inline constexpr uint32_t kTrueTypeFontType = 4;
inline constexpr uint8_t kShiftJisCharset = 128;
inline constexpr uint8_t kFixedPitch = 1;
inline constexpr uint8_t kVariablePitch = 2;

// Calls `visit` for every installed scalable family covering Japanese, the
// names games use for the stand-in faces first; stops when `visit` returns false.
void EnumFontFamilies(const std::function<bool(const FontFamilyInfo&)>& visit);

// Test hook: fonts are looked up only in `directory` (empty: the system's
// configuration again). Fonts already made keep their faces.
namespace by_path {
bool UseFontDirectoryOnly(const std::string& directory);
}  // namespace by_path

}  // namespace pf
