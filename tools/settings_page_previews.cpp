/*
 * Draws the preview controls of the settings pages into the drawing that comes with the owner-draw
 * record. DrawPagePreview picks the preview by the model's type and the control's id, then either
 * lays a colour over a checker or renders the control's own text through a font holder. The
 * holders are kept by page window, made on first use and dropped by ForgetPagePreviews.
 */
#include "tools/settings_page_previews.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "graphics/font_holder.h"
#include "platform/ui/dialog.h"
#include "tools/font_preview.h"
#include "tools/settings_font_page.h"
#include "tools/settings_message_page.h"
#include "tools/settings_window_page.h"

namespace qn {
namespace {

using namespace pf;

// The font "antialiased" quality of the logical-font record.
inline constexpr uint8_t kAntialiasedQuality = 4;
inline constexpr uint32_t kPreviewFrame = 0xFF000000;
inline constexpr int32_t kCheckerSquare = 8;

// One font holder per page: it makes the font again only when the face,
// height or weight really changed.
std::map<HWND, std::unique_ptr<qnFontHolder>>& Holders() {
  static std::map<HWND, std::unique_ptr<qnFontHolder>> holders;
  return holders;
}

qnFontHolder& HolderOf(HWND page) {
  // operator[] makes an empty entry for a new page, which the next line fills.
  std::unique_ptr<qnFontHolder>& holder = Holders()[page];
  if (!holder) holder = std::make_unique<qnFontHolder>();
  return *holder;
}

void DrawText(HWND page, int32_t id, const char* face, int32_t height, int32_t weight, const DRAWITEMSTRUCT& item) {
  qnFontHolder& holder = HolderOf(page);
  holder.SetFaceName(face);
  holder.SetHeight(height);
  holder.SetWeight(weight);
  holder.SetQuality(kAntialiasedQuality);
  const RECT& r = item.rcItem;
  // The text comes from the control itself, so the message sample shows just as much as has been
  // typed out so far.
  qnFontPreview preview = DrawFontPreview(holder, GetDlgItemText(page, id), r.width(), r.height());
  item.drawing->Picture(r, preview.width, preview.height, std::move(preview.bgra));
}

// The colour over a light and dark checker, so that its opacity shows, in a frame.
void DrawColour(uint32_t argb, const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  item.drawing->Fill(r, 0xFFFFFFFF);
  for (int32_t y = r.top; y < r.bottom; y += kCheckerSquare) {
    // Odd rows of squares begin one square to the right. At r.top + 8 the row number is 1 and x
    // starts at r.left + 8; at r.top + 16 it starts at r.left again. The step of 16 leaves a white
    // square between two grey ones, and std::min cuts the last ones at the edge.
    for (int32_t x = r.left + ((y - r.top) / kCheckerSquare % 2) * kCheckerSquare; x < r.right; x += 2 * kCheckerSquare)
      item.drawing->Fill(RECT{x, y, std::min(x + kCheckerSquare, r.right), std::min(y + kCheckerSquare, r.bottom)},
                         0xFF808080);
  }
  item.drawing->Fill(r, argb);
  // The frame comes last, or the colour would cover it.
  item.drawing->Frame(r, kPreviewFrame);
}

}  // namespace

bool DrawPagePreview(HWND page, const qnSettingsPage& model, const qnSettings& working, const DRAWITEMSTRUCT& item) {
  if (!item.drawing) return false;
  const int32_t id = static_cast<int32_t>(item.CtlID);
  if (const auto* window = dynamic_cast<const qnWindowPageModel*>(&model)) {
    if (id != kIdColourPreview) return false;
    DrawColour(window->colour(), item);
    return true;
  }
  if (const auto* font = dynamic_cast<const qnFontPageModel*>(&model)) {
    // A negative row means no face is chosen and must be turned away before it is used as an
    // index.
    if (id != kIdFacePreview || font->face_row() < 0) return false;
    DrawText(page, id, font->faces()[static_cast<size_t>(font->face_row())].c_str(), kFacePreviewHeight,
             font->preview_weight(), item);
    return true;
  }
  if (dynamic_cast<const qnMessagePageModel*>(&model)) {
    if (id != kIdSampleText) return false;
    // font_face may be filled to its last byte with no null, so strnlen stops at the size of the
    // array and the string supplies the ending null.
    const std::string face(working.font_face, strnlen(working.font_face, sizeof(working.font_face)));
    DrawText(page, id, face.c_str(), kSamplePreviewHeight, working.font_bold != 0 ? 700 : 400, item);
    return true;
  }
  return false;
}

void ForgetPagePreviews(HWND page) { Holders().erase(page); }

}  // namespace qn
