// Font previews of the settings pages: a text drawn by the engine's font
// holder into a picture, as the game would set it, for an owner-drawn
// control to show.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class qnFontHolder;

struct qnFontPreview {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;  // black text; the glyphs' grey levels are its alpha
};

namespace qn {
// The Shift-JIS text from the left edge, its line centred in the height;
// what does not fit is cut. An empty picture (all alpha 0) when the holder
// has no font.
qnFontPreview DrawFontPreview(qnFontHolder& holder, std::string_view sjis, int32_t width, int32_t height);
}  // namespace qn
