// Text items of panels. A fresh renderer per item and composition: the
// item's picture glyphs belong to that item only, and a panel is composed
// only when something in it changed.
#include "uiscript/fe_panel_text.h"

#include <algorithm>
#include <string>

#include "core/file_manager_text.h"
#include "core/util_text.h"
#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "graphics/glyph_renderer.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "uiscript/fe_panel_objects.h"
#include "uiscript/fe_picture_files.h"

namespace {

// Registers the item's picture glyphs with the renderer. A file is loaded
// once while consecutive entries name it; one that does not load skips its
// entries only.
void RegisterPanelFontEntries(qnGlyphRenderer& renderer, qnFEScriptObjPanel& panel, int32_t number,
                              qnFEPictureFiles* pictures) {
  if (!pictures) return;
  std::string sheet_name, image_file_name;
  bool sheet_loaded = false, image_file_read = false;
  qnFEFontEntry entry;
  for (int32_t i = 0; panel.GetFontEntry(number, i, &entry); ++i) {
    const std::string name(entry.name.view());
    if (entry.values[4] == kFEFontSheetGlyph) {
      if (sheet_name.empty() || !EqualNoCaseSjis(sheet_name, name)) {
        sheet_name = name;
        qnImageHandle sheet;
        sheet_loaded = pictures->LoadObjectPicture(name.c_str(), &sheet, 0) != 0;
        if (sheet_loaded) renderer.SetGlyphSheet(sheet.image);
      }
      if (sheet_loaded)
        renderer.AddSheetGlyph(entry.code, entry.values[0], entry.values[1], entry.values[2], entry.values[3]);
    } else {
      if (image_file_name.empty() || !EqualNoCaseSjis(image_file_name, name)) {
        image_file_name = name;
        qnSharedBufferRef* file = pictures->GetPictureFile(name.c_str());
        image_file_read = file != nullptr;
        // The renderer keeps this use of the file; an unread one leaves it as it was.
        if (file) renderer.SetImageFile(file);
      }
      if (image_file_read) renderer.AddImageGlyph(entry.code, static_cast<uint32_t>(entry.values[4]));
    }
  }
}

// Blends the top-left w x h of the glyph block into the picture with its
// corner at (x, y); what falls off the picture is cut.
void BlendPanelGlyph(qnImage& to, const qnPixelView& glyph, int32_t w, int32_t h, int64_t x, int64_t y) {
  w = std::min(w, glyph.width);
  h = std::min(h, glyph.height);
  if (w <= 0 || h <= 0 || !to.pixels) return;
  if (x >= int64_t{to.width} || y >= int64_t{to.height} || x + w <= 0 || y + h <= 0) return;
  const int64_t left = std::max<int64_t>(0, -x), top = std::max<int64_t>(0, -y);
  const int32_t drawn_w = static_cast<int32_t>(w - left), drawn_h = static_cast<int32_t>(h - top);
  BlitBlend(GlyphBlitRequest(PixelViewOf(to), static_cast<int32_t>(x + left), static_cast<int32_t>(y + top), drawn_w,
                             drawn_h, glyph, static_cast<int32_t>(left), static_cast<int32_t>(top), drawn_w, drawn_h));
}

}  // namespace

void qn::fe::DrawPanelText(qnImageHandle& picture, qnFEScriptObjPanel& panel, int32_t number, const qnFEPanelItem& item,
                           int32_t x, int32_t y, qnFEPictureFiles* pictures) {
  if (!item.text || !picture.image || !picture.image->pixels) return;
  const qnFEPanelTextStyle& style = item.style;
  const int32_t size = std::clamp(style.size, kFEPanelTextSizeMin, kFEPanelTextSizeMax);
  qnGlyphRenderer renderer(size + 8, size + 8);
  const auto colour = static_cast<uint32_t>(style.colour);
  renderer.SetTextColor(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
  RegisterPanelFontEntries(renderer, panel, number, pictures);

  // The two flags ask for the shadow and the outline, the further value
  // for bold strokes.
  const qnGlyphEffects effects{style.flags[0] != 0, style.flags[1] != 0};
  const bool bold = style.further != 0;
  const std::string& text = *item.text;
  const char* at = text.c_str();
  const char* const end = at + text.size();
  int64_t pen_x = x, pen_y = y;
  int32_t line = 0, on_line = 0;
  // Each turn takes at least one byte of the text, which ends at a NUL.
  while (at < end && *at != '\0') {
    if (on_line >= style.per_line) {
      // The text ends at its capacity: characters per line times lines.
      if (++line >= style.max_lines) break;
      pen_x = x;
      pen_y += int64_t{size} + style.line_gap;
      on_line = 0;
    }
    const bool wide = qn::IsDoubleByteChar(at) != 0;
    const auto code = static_cast<uint16_t>(qn::GetCharCode(at));
    const qnGlyphRect drawn = renderer.RenderChar(size, code, effects, bold, false);
    if (!drawn.Empty()) BlendPanelGlyph(*picture.image, renderer.TargetImage(), drawn.w, drawn.h, pen_x, pen_y);
    pen_x += wide ? size : size / 2;
    at += wide ? 2 : 1;
    ++on_line;
  }
}
