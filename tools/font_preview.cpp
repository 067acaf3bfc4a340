/*
 * Draws a text glyph by glyph with the holder's font and gathers the grey levels in the alpha of a
 * picture that starts all zero. A pen moves right by each glyph's advance until the text or the
 * width ends.
 */
#include "tools/font_preview.h"

#include <algorithm>
#include <string>

#include "core/util_text.h"
#include "graphics/font_holder.h"
#include "platform/font/font.h"

namespace qn {

qnFontPreview DrawFontPreview(qnFontHolder& holder, std::string_view sjis, int32_t width, int32_t height) {
  qnFontPreview out;
  out.width = std::clamp(width, 1, 4096);
  out.height = std::clamp(height, 1, 4096);
  out.bgra.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
  pf::Font* font = holder.GetFont();
  pf::FontTextMetrics metrics;
  if (!font || !pf::GetFontTextMetrics(font, &metrics)) return out;
  // A 20-pixel line with ascent 16 in a height of 40 gives (40 - 20) / 2 + 16 = 26.
  const int32_t baseline = (out.height - metrics.height) / 2 + metrics.ascent;
  const std::string text(sjis);
  std::vector<uint8_t> glyph;
  int32_t pen = 0;
  for (size_t at = 0; at < text.size() && pen < out.width;) {
    const size_t length = CharLength(text.c_str() + at);
    if (length == 0) break;
    const uint16_t code = static_cast<uint16_t>(GetCharCode(text.c_str() + at));
    at += length;
    pf::FontGlyphMetrics g;
    // Without a buffer the call only asks for the size. 0 is a blank glyph, which still moves the
    // pen; an error skips the character without moving it.
    const uint32_t size = pf::GetGlyphGray8(font, code, &g, nullptr, 0);
    if (size == pf::kGdiError) continue;
    if (size > 0) {
      glyph.resize(size);
      if (pf::GetGlyphGray8(font, code, &g, glyph.data(), size) == size) {
        // Glyph rows are padded to four bytes: a box 5 wide takes 8 per row.
        const uint32_t row_bytes = (g.black_box_x + 3) & ~3u;
        const int32_t left = pen + g.origin_x, top = baseline - g.origin_y;
        for (uint32_t y = 0; y < g.black_box_y; ++y) {
          const int32_t py = top + static_cast<int32_t>(y);
          if (py < 0 || py >= out.height) continue;
          for (uint32_t x = 0; x < g.black_box_x; ++x) {
            const int32_t px = left + static_cast<int32_t>(x);
            if (px < 0 || px >= out.width) continue;
            // Grey levels run 0-64.
            const uint32_t level = std::min<uint32_t>(glyph[y * row_bytes + x], 64);
            uint8_t& alpha = out.bgra[(static_cast<size_t>(py) * static_cast<size_t>(out.width) + px) * 4 + 3];
            // The larger alpha wins, so overlapping glyphs do not erase each other. Level 32 gives
            // 32 * 255 / 64 = 127.
            alpha = std::max<uint8_t>(alpha, static_cast<uint8_t>(level * 255 / 64));
          }
        }
      }
    }
    pen += g.cell_inc_x;
  }
  return out;
}

}  // namespace qn
