// Panels as layers of the task's image list: the picture is composed from
// the panel's shown items over a blank canvas the size of its layout file,
// each item at the offset of the layout's cell of its number (texts drawn
// glyph by glyph, fe_panel_text.cpp), then placed like any image.
#include <algorithm>
#include <cstring>

#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "uiscript/fe_panel_objects.h"
#include "uiscript/fe_panel_text.h"
#include "uiscript/fe_picture_files.h"
#include "uiscript/fe_realiser.h"
#include "uiscript/fe_script_context.h"

namespace {

// Blends the picture into the panel with its canvas corner at (x, y): only
// the part of the picture inside its own canvas is drawn, and only what
// lands inside the panel.
void DrawAt(qnImageHandle& panel, const qnImageHandle& part, int32_t x, int32_t y) {
  if (!part.image || !part.image->pixels) return;
  const qnImage& to = *panel.image;
  const qnImage& from = *part.image;
  // The picture's block sits at its offset on the canvas; cut what lies off it.
  const int64_t left = std::max<int64_t>(0, -int64_t{from.offset_x});
  const int64_t top = std::max<int64_t>(0, -int64_t{from.offset_y});
  const int64_t right = std::min<int64_t>(from.width, int64_t{from.EffectiveCanvasWidth()} - from.offset_x);
  const int64_t bottom = std::min<int64_t>(from.height, int64_t{from.EffectiveCanvasHeight()} - from.offset_y);
  if (right <= left || bottom <= top) return;
  const int64_t dest_x = int64_t{x} + from.offset_x + left;
  const int64_t dest_y = int64_t{y} + from.offset_y + top;
  // A place far off the panel draws nothing (and must not wrap into it).
  if (dest_x >= to.width || dest_y >= to.height || dest_x + (right - left) <= 0 || dest_y + (bottom - top) <= 0) return;
  const int32_t drawn_w = static_cast<int32_t>(right - left), drawn_h = static_cast<int32_t>(bottom - top);
  BlitBlend(GlyphBlitRequest(PixelViewOf(to), static_cast<int32_t>(dest_x), static_cast<int32_t>(dest_y), drawn_w,
                             drawn_h, PixelViewOf(from), static_cast<int32_t>(left), static_cast<int32_t>(top), drawn_w,
                             drawn_h));
}

}  // namespace

int32_t qn::fe::PanelDigitCell(int32_t value, int32_t place) {
  if (place == 0) return value;
  // In 64 bits: place x 10 passes the range of int32 for large places.
  const int64_t unit = int64_t{place} * 10;
  return static_cast<int32_t>((int64_t{value} % unit) / place);
}

void qnFERealiser::RealisePanel(qnFERealisedObject& record, qnFEScriptObjPanel& panel) {
  qnImageHandle* holder = record.picture;
  bool compose = false;
  if (panel.rebuild()) {
    panel.SetFileChanged(0);
    panel.TakeCopy();
    panel.TakeReference();
    qnImageFrameInfo info;
    if (holder && pictures_ && pictures_->GetPictureUnionInfo(panel.file_name(), &info) &&
        holder->CreateBlank(static_cast<uint32_t>(info.canvas_width), static_cast<uint32_t>(info.canvas_height), 4)) {
      panel.SetSize(info.canvas_width, info.canvas_height);
      panel.SetPicture(true, {0, 0, info.canvas_width, info.canvas_height});
    } else {
      if (holder) holder->ResetEmpty();
      panel.SetPicture(false, {});
    }
    panel.ClearRebuild();
    compose = true;
  }
  if (panel.file_changed() || panel.copy_pending() || panel.reference_pending()) {
    panel.SetFileChanged(0);
    panel.TakeCopy();
    panel.TakeReference();
    compose = true;
  }
  if (compose && holder && holder->image && holder->image->pixels) ComposePanel(*holder, panel);
  if (panel.changed() || compose) PlaceLayer(record, panel, false);
  if (panel.priority_changed()) {
    if (panel.layer() != -1) Send(image_list_, kImageListMsgSetDepth, panel.layer(), panel.stored_priority());
    panel.ClearPriorityChanged();
  }
}

void qnFERealiser::ComposePanel(qnImageHandle& holder, qnFEScriptObjPanel& panel) {
  qnImage& picture = *holder.image;
  std::memset(picture.pixels, 0, static_cast<size_t>(picture.stride) * picture.height);
  const char* layout = panel.file_name();
  // Every item looks up the layout file, and digits their object's file.
  const qnFEPictureFiles::ScopedReads reads(pictures_);
  for (int32_t i = 0;; ++i) {
    const int32_t number = panel.DisplayedAt(i);
    if (number == -1) break;
    const qnFEPanelItem* item = panel.FindItem(number);
    if (!item) continue;
    int32_t x = 0;
    int32_t y = 0;
    if (pictures_ && !pictures_->GetPictureOffset(layout, number, &x, &y)) x = y = 0;
    switch (item->kind) {
      case kFEPanelItemOwnCell: {
        // The layout's own cell carries its place in its offset.
        qnImageHandle cell;
        if (pictures_ && pictures_->LoadObjectPicture(layout, &cell, number)) DrawAt(holder, cell, 0, 0);
        break;
      }
      case kFEPanelItemPicture:
      case kFEPanelItemPictureNumber:
        if (item->picture) DrawAt(holder, *item->picture, x, y);
        break;
      case kFEPanelItemObjectCell:
      case kFEPanelItemObjectDigit: {
        const qnFEScriptObjBase* found = context_.objects().Find(item->object_name.c_str(), item->object_index);
        if (!found || (found->type() != kFEObjImage && found->type() != kFEObjButton)) break;
        const auto* source = static_cast<const qnFEScriptObjImage*>(found);
        int32_t cell = qn::fe::PanelDigitCell(item->value, item->digit_place);
        if (!item->raw_cell) cell = source->MapCell(cell);
        qnImageHandle part;
        if (pictures_ && pictures_->LoadObjectPicture(source->file_name(), &part, cell)) DrawAt(holder, part, x, y);
        break;
      }
      case kFEPanelItemText: qn::fe::DrawPanelText(holder, panel, number, *item, x, y, pictures_); break;
      default: break;
    }
  }
  ApplyTone(holder, panel);
}
