// Fonts, metrics and grey glyph bitmaps on FreeType.
//
// Each font file is opened once and shared by every font made from it; a font
// owns a FreeType size object and activates it under the face's lock, so
// fonts of different sizes on different threads never disturb each other.
// Figures follow what GDI gave the engine: the ascent comes from the face's
// Windows ascent (FreeType's own ascender is rounded up and moves glyphs by a
// pixel), grey levels run 0..64, rows are padded to 4 bytes, and bold on a
// face without a bold design is synthesised one pixel wider.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_DRIVER_H

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/font/font.h"
#include "platform/font/font_faces.h"
#include "platform/os/text_codec.h"

namespace pf {

// One opened font file, shared by every Font made from it. It lives outside
// the file's anonymous namespace because Font, a class of the whole layer,
// points at it.
struct SharedFace {
  FT_Face face = nullptr;
  std::mutex lock;  // FreeType faces are not safe for concurrent use
  int units_per_em = 1000;
  int win_ascent = 0;
  int win_descent = 0;
  bool has_bold = false;
};

namespace {

// Default cell height for a description that gives no height.
constexpr int kDefaultPixelSize = 16;
// Largest em size a font is made with; larger requests are clamped.
constexpr int kMaxPixelSize = 1024;
// Cached glyphs before the cache starts over.
constexpr size_t kGlyphCacheLimit = 4096;

std::mutex g_library_lock;
FT_Library g_library = nullptr;
std::map<std::pair<std::string, int>, std::unique_ptr<SharedFace>> g_faces;
std::atomic<uint64_t> g_creations{0};

FT_Library Library() {
  if (!g_library) {
    if (FT_Init_FreeType(&g_library) != 0) return nullptr;
    // The hinting is fixed here so that every glyph stays the same whatever
    // the environment asks of FreeType.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
    FT_Property_Set(g_library, "truetype", "interpreter-version", &interpreter);
  }
  return g_library;
}

SharedFace* OpenFace(const font_detail::ResolvedFace& where) {
  std::lock_guard<std::mutex> lock(g_library_lock);
  auto key = std::make_pair(where.file, where.index);
  auto it = g_faces.find(key);
  if (it != g_faces.end()) return it->second.get();
  FT_Library library = Library();
  if (!library) return nullptr;
  auto shared = std::make_unique<SharedFace>();
  if (FT_New_Face(library, where.file.c_str(), where.index, &shared->face) != 0) return nullptr;
  FT_Face face = shared->face;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  shared->units_per_em = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    shared->win_ascent = os2->usWinAscent;
    shared->win_descent = os2->usWinDescent;
  } else {
    shared->win_ascent = face->ascender;
    shared->win_descent = -face->descender;
  }
  shared->has_bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  SharedFace* raw = shared.get();
  g_faces.emplace(key, std::move(shared));
  return raw;
}

}  // namespace

class Font {
 public:
  SharedFace* shared = nullptr;
  FT_Size size = nullptr;
  int ppem = kDefaultPixelSize;
  bool embolden = false;
  FontTextMetrics metrics;

  ~Font() {
    if (size) {
      std::lock_guard<std::mutex> lock(shared->lock);
      FT_Done_Size(size);
    }
  }

  // Makes this font's size current on the shared face; call under its lock.
  bool Activate() { return FT_Activate_Size(size) == 0; }
};

namespace {

int RoundDiv(int64_t a, int64_t b) { return static_cast<int>((a * 2 + b) / (b * 2)); }

// The Unicode character of a code page 932 code; 0 when it has none.
uint32_t CodeToUnicode(uint16_t code) {
  char bytes[2];
  size_t n = 0;
  if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
  bytes[n++] = static_cast<char>(code & 0xFF);
  std::u16string wide;
  if (!SjisToUtf16(std::string_view(bytes, n), wide) || wide.size() != 1) return 0;
  return wide[0];
}

struct CachedGlyph {
  FontGlyphMetrics metrics;
  std::vector<uint8_t> bits;  // padded rows, levels 0..64
  bool has_bitmap = false;    // false: only the metrics were asked for so far
};

using GlyphKey = std::tuple<SharedFace*, int, bool, uint16_t>;
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    return std::hash<const void*>()(std::get<0>(k)) ^ (size_t(std::get<1>(k)) << 17) ^ (size_t(std::get<2>(k)) << 31) ^
           size_t(std::get<3>(k));
  }
};

std::mutex g_cache_lock;
std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash> g_cache;
std::atomic<bool> g_cache_enabled{true};

// Loads (and with `render` rasterises) one glyph of the font into `out`;
// false when the face has no glyph for the code.
bool LoadGlyph(Font* font, uint16_t code, bool render, CachedGlyph* out) {
  uint32_t unicode = CodeToUnicode(code);
  if (unicode == 0) return false;
  SharedFace* shared = font->shared;
  std::lock_guard<std::mutex> lock(shared->lock);
  FT_Face face = shared->face;
  FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0 || !font->Activate()) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  int advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (font->embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_EmboldenXY(&slot->outline, 64, 0);
    advance += 1;
  }
  FontGlyphMetrics& m = out->metrics;
  m = FontGlyphMetrics{};
  m.cell_inc_x = static_cast<int16_t>(advance);
  if (!render) return true;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  m.black_box_x = bitmap.width;
  m.black_box_y = bitmap.rows;
  m.origin_x = slot->bitmap_left;
  m.origin_y = slot->bitmap_top;
  out->has_bitmap = true;
  out->bits.clear();
  if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
  uint32_t pitch = (bitmap.width + 3) & ~3u;
  out->bits.assign(size_t(pitch) * bitmap.rows, 0);
  int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
  for (uint32_t y = 0; y < bitmap.rows; ++y) {
    const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    if (bitmap.pitch < 0) src = bitmap.buffer + static_cast<ptrdiff_t>(bitmap.rows - 1 - y) * -bitmap.pitch;
    uint8_t* dst = out->bits.data() + size_t(y) * pitch;
    for (uint32_t x = 0; x < bitmap.width; ++x) dst[x] = static_cast<uint8_t>((src[x] * 64 + levels / 2) / levels);
  }
  return true;
}

// The glyph from the cache or freshly loaded; false when there is none.
bool FindGlyph(Font* font, uint16_t code, bool need_bitmap, CachedGlyph* out) {
  GlyphKey key{font->shared, font->ppem, font->embolden, code};
  bool cache = g_cache_enabled.load(std::memory_order_relaxed);
  if (cache) {
    std::lock_guard<std::mutex> lock(g_cache_lock);
    auto it = g_cache.find(key);
    if (it != g_cache.end() && (it->second.has_bitmap || !need_bitmap)) {
      *out = it->second;
      return true;
    }
  }
  if (!LoadGlyph(font, code, need_bitmap, out)) return false;
  if (cache) {
    std::lock_guard<std::mutex> lock(g_cache_lock);
    if (g_cache.size() >= kGlyphCacheLimit) g_cache.clear();
    g_cache[key] = *out;
  }
  return true;
}

}  // namespace

Font* CreateFont(const FontDesc& desc) {
  font_detail::ResolvedFace where;
  if (!font_detail::ResolveFace(desc.face, &where)) return nullptr;
  SharedFace* shared = OpenFace(where);
  if (!shared) return nullptr;
  auto font = std::make_unique<Font>();
  font->shared = shared;
  int64_t ppem = kDefaultPixelSize;
  if (desc.height < 0) {
    ppem = -static_cast<int64_t>(desc.height);
  } else if (desc.height > 0) {
    // A positive height is the cell (ascent + descent), as GDI read it.
    ppem = RoundDiv(int64_t(desc.height) * shared->units_per_em, shared->win_ascent + shared->win_descent);
  }
  if (ppem < 1) ppem = 1;
  if (ppem > kMaxPixelSize) ppem = kMaxPixelSize;
  font->ppem = static_cast<int>(ppem);
  font->embolden = desc.weight >= 700 && !shared->has_bold;
  {
    std::lock_guard<std::mutex> lock(shared->lock);
    if (FT_New_Size(shared->face, &font->size) != 0) {
      font->size = nullptr;
      return nullptr;
    }
    if (!font->Activate() || FT_Set_Pixel_Sizes(shared->face, 0, font->ppem) != 0) {
      FT_Done_Size(font->size);
      font->size = nullptr;
      return nullptr;
    }
  }
  font->metrics.ascent = RoundDiv(int64_t(shared->win_ascent) * font->ppem, shared->units_per_em);
  font->metrics.descent = RoundDiv(int64_t(shared->win_descent) * font->ppem, shared->units_per_em);
  font->metrics.height = font->metrics.ascent + font->metrics.descent;
  g_creations.fetch_add(1, std::memory_order_relaxed);
  return font.release();
}

void DeleteFont(Font* font) { delete font; }

uint64_t FontCreationCount() { return g_creations.load(std::memory_order_relaxed); }

bool GetFontTextMetrics(Font* font, FontTextMetrics* out) {
  if (!font || !out) return false;
  *out = font->metrics;
  return true;
}

uint32_t GetGlyphGray8(Font* font, uint16_t code, FontGlyphMetrics* metrics, uint8_t* buffer, uint32_t capacity) {
  if (!font || !metrics) return kGdiError;
  CachedGlyph glyph;
  if (!FindGlyph(font, code, true, &glyph)) {
    *metrics = FontGlyphMetrics{};
    return 0;
  }
  *metrics = glyph.metrics;
  uint32_t size = static_cast<uint32_t>(glyph.bits.size());
  if (!buffer || size == 0) return size;
  if (capacity < size) return kGdiError;
  std::memcpy(buffer, glyph.bits.data(), size);
  return size;
}

bool GetTextExtent(Font* font, const char* sjis, int length, int32_t* cx, int32_t* cy) {
  if (!font || !sjis || length < 0) return false;
  int64_t width = 0;
  for (int i = 0; i < length;) {
    unsigned char lead = static_cast<unsigned char>(sjis[i]);
    bool dbcs = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && i + 1 < length;
    uint16_t code = dbcs ? static_cast<uint16_t>(lead << 8 | static_cast<unsigned char>(sjis[i + 1])) : lead;
    i += dbcs ? 2 : 1;
    CachedGlyph glyph;
    if (!FindGlyph(font, code, false, &glyph)) {
      if (CodeToUnicode(code) == 0) return false;
      continue;  // a character the face lacks takes no room
    }
    width += glyph.metrics.cell_inc_x;
  }
  if (cx) *cx = static_cast<int32_t>(width);
  if (cy) *cy = font->metrics.height;
  return true;
}

void SetGlyphCacheEnabled(bool enabled) {
  g_cache_enabled.store(enabled);
  if (!enabled) ClearGlyphCache();
}

void ClearGlyphCache() {
  std::lock_guard<std::mutex> lock(g_cache_lock);
  g_cache.clear();
}

}  // namespace pf
