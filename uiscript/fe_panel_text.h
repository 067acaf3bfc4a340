// The text items of a composed panel: each character drawn by a glyph
// renderer (from the item's picture glyphs, else from the font) and blended
// into the panel picture, line by line.
#pragma once

#include <cstdint>

class qnFEPictureFiles;
class qnFEScriptObjPanel;
struct qnFEPanelItem;
struct qnImageHandle;

namespace qn {

// Text sizes are held to this range: the size decides the glyph area of the
// renderer, (size + 8) squared, and comes from save files and scripts.
inline constexpr int32_t kFEPanelTextSizeMin = 1;
inline constexpr int32_t kFEPanelTextSizeMax = 256;

}  // namespace qn

namespace qn::fe {

// Draws the text of item `number` of the panel into the panel picture with
// its first character's corner at (x, y). The item's font entries register
// its picture glyphs: a cell of a picture file per character code, or a
// rectangle of a glyph sheet. The text runs `per_line` characters to a line
// and ends after `max_lines` lines, at its end or at a NUL, whichever comes
// first. Files are read through `pictures` (null: font glyphs only).
void DrawPanelText(qnImageHandle& picture, qnFEScriptObjPanel& panel, int32_t number, const qnFEPanelItem& item,
                   int32_t x, int32_t y, qnFEPictureFiles* pictures);

}  // namespace qn::fe
