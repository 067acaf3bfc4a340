// Panels: IMAGE objects whose picture is composed from numbered items.
// qnFEScriptObjPanel holds the items as the script sets them (a cell of its
// own layout file, a picture, cells of another object, a text) and the sorted
// list of the item numbers that are shown. qnFEScriptObjSavePanel fills its
// items from one save file: the script describes each item once, then every
// load of a save turns the save's variables, date and stored chunks into
// items. Save screens show one save panel per slot this way.
//
// The objects only hold data; the UI-script task composes the picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/save_container.h"
#include "script/expr_engine.h"
#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_image_objects.h"

struct qnImageHandle;

namespace qn {

// The item numbers one panel may show at a time, far more than a screen
// draws: a script's range of numbers beyond it is refused, not stored.
inline constexpr int32_t kFEMaxDisplayedItems = 4096;

}  // namespace qn

// What an item draws.
enum : int32_t {
  kFEPanelItemOwnCell = 0,        // the cell of the panel's own file numbered as the item
  kFEPanelItemPicture = 1,        // a picture
  kFEPanelItemObjectCell = 2,     // a cell of another image object's file
  kFEPanelItemText = 3,           // a text
  kFEPanelItemObjectDigit = 5,    // one digit drawn with another object's cells
  kFEPanelItemPictureNumber = 6,  // a picture selected by a number
};

// A font entry maps a character code to a picture: with `values[4]` not
// kFEFontSheetGlyph, to that cell of the named file; with it, to the
// rectangle values[0..3] (x, y, width, height) of the named file's cell 0.
inline constexpr int32_t kFEFontSheetGlyph = -1;
struct qnFEFontEntry {
  qnFEFixedText<64> name;
  uint16_t code = 0;
  int32_t values[5] = {};
};

// How a text item is drawn.
struct qnFEPanelTextStyle {
  int32_t size = 0;
  int32_t colour = 0;  // 0x00RRGGBB
  int32_t per_line = 0;
  int32_t flags[2] = {};
  int32_t further = 0;
  int32_t max_lines = 0;
  int32_t line_gap = 0;
};

struct qnFEPanelItem {
  int32_t kind = kFEPanelItemOwnCell;
  qnFEFixedText<32> object_name;
  int32_t object_index = 0;
  // An owned picture holds one use of the handle, released when the item's
  // picture is replaced or the panel goes.
  qnImageHandle* picture = nullptr;
  int32_t picture_owned = 0;
  std::shared_ptr<const std::string> text;
  qnFEPanelTextStyle style;
  int32_t value = 0;
  int32_t digit_place = 0;
  int32_t raw_cell = 0;
  std::vector<qnFEFontEntry> fonts;
};

class qnFEScriptObjPanel : public qnFEScriptObjImage {
 public:
  explicit qnFEScriptObjPanel(qnFEScriptObjBase* parent);
  ~qnFEScriptObjPanel() override;

  // The item, or null; with create a missing one is made zeroed.
  qnFEPanelItem* FindItem(int32_t number, bool create);
  const qnFEPanelItem* FindItem(int32_t number) const;
  // Kind 1. The item's previous owned picture is released first; an owned
  // picture passes one use of the handle to the item.
  void SetItemPicture(int32_t number, qnImageHandle* picture, int32_t owned);
  // Kind 2; false (item unchanged) for a name of 32 bytes or more.
  bool SetItemObject(int32_t number, const char* name, int32_t index);
  // Kind 3, with a fresh copy of the text.
  void SetItemText(int32_t number, const std::string& text, const qnFEPanelTextStyle& style);
  // Kind 5: one line of one digit; false (item unchanged) for a long name.
  bool SetItemObjectDigit(int32_t number, const char* name, int32_t index, int32_t value, int32_t place, int32_t raw);
  // Kind 6: the picture is not owned by the item.
  void SetItemPictureNumber(int32_t number, int32_t value, qnImageHandle* picture, int32_t place, int32_t raw);
  // Kind 0; a missing item is made.
  void ClearItem(int32_t number);
  void AddFontEntry(int32_t number, const qnFEFontEntry& entry);
  // 1 and the i-th entry of the item in *out, else 0.
  int32_t GetFontEntry(int32_t number, int32_t i, qnFEFontEntry* out);
  // Shows or hides the item number; either way the panel is recomposed.
  // A panel shows at most kFEMaxDisplayedItems numbers: false (nothing
  // shown) for one more.
  bool SetDisplayed(int32_t number, int32_t shown);
  // Hides every shown number from first to last at once, whatever the size
  // of the range; the panel is recomposed.
  void HideDisplayedRange(int32_t first, int32_t last);
  // The i-th shown number in ascending order; -1 past the end.
  int32_t DisplayedAt(int32_t i) const;
  int32_t displayed_count() const { return static_cast<int32_t>(displayed_.size()); }
  // A new layout file also rebuilds the composed picture's canvas.
  bool SetFileName(const char* text) override;

  int32_t font_entries_changed() const { return font_entries_changed_; }
  const std::map<int32_t, qnFEPanelItem>& items() const { return items_; }

 private:
  // Puts the picture in the item, releasing the one it owned.
  static void ReplacePicture(qnFEPanelItem* item, qnImageHandle* picture, int32_t owned);

  std::vector<int32_t> displayed_;
  std::map<int32_t, qnFEPanelItem> items_;
  int32_t font_entries_changed_ = 0;
};

// Description kinds: what the item of a save panel becomes.
enum : int32_t {
  kFESaveItemNorm = 0,
  kFESaveItemImage = 1,
  kFESaveItemImageObject = 2,
  kFESaveItemString = 3,
  kFESaveItemNumberText = 4,
  kFESaveItemNumberObject = 5,
  kFESaveItemNumberPicture = 6,
};
// Where a description's value comes from.
enum : int32_t {
  kFESaveFromVariable = 0,
  kFESaveFromPictureChunk = 1,
  kFESaveFromTextChunk = 2,
  kFESaveFromYear = 3,
  kFESaveFromMonth = 4,
  kFESaveFromDay = 5,
  kFESaveFromHour = 6,
  kFESaveFromMinute = 7,
};

struct qnFEPanelDescription {
  int32_t kind = kFESaveItemNorm;
  int32_t source = kFESaveFromVariable;
  int32_t variable = 0;
  int32_t digit_place = 0;
  int32_t chunk_tag = 0;
  qnFEFixedText<32> object_name;
  int32_t object_index = 0;
  qnImageHandle* picture = nullptr;  // not owned
  int32_t raw_cell = 0;
  qnFEPanelTextStyle style{0, 0, 0, {0, 0}, 0, 1, 0};
};

namespace qn {

// Save panels keep this many save variables.
inline constexpr int32_t kFESavePanelVariables = 1024;
// A text chunk longer than this is not shown.
inline constexpr uint32_t kFESaveTextChunkMax = 255;

}  // namespace qn

class qnFEScriptObjSavePanel : public qnFEScriptObjPanel {
 public:
  // The save folder is copied now; one that does not fit 260 bytes leaves
  // the panel without a folder (no save is read).
  qnFEScriptObjSavePanel(qnFEScriptObjBase* parent, const char* save_folder);

  void SetDescription(int32_t number, const qnFEPanelDescription& description);
  // 0 outside 0..1023.
  int32_t GetSaveVariable(int32_t index) const;
  // Reads the save file from the save folder: its date, and the int32
  // values of the chunk with the tag into the save variables from `first`
  // on (a first outside the variables copies nothing). A file that cannot be
  // read zeroes the date and keeps the variables and chunks of the last one
  // read. Then the items are filled again.
  void LoadSave(const char* file_name, int32_t chunk_tag, int32_t first);
  // Turns every description into its item, in ascending item number.
  void FillItems();

  const char* save_file() const { return save_file_.c_str(); }
  const char* save_folder() const { return save_folder_.c_str(); }
  int32_t chunk_tag() const { return chunk_tag_; }
  // Year, month, day, hour, minute.
  const int32_t* save_date() const { return date_; }

 private:
  // The chunk decoded as a picture (one use for the caller), or null.
  qnImageHandle* DecodeChunkPicture(int32_t tag) const;

  std::map<int32_t, qnFEPanelDescription> descriptions_;
  qnFEFixedText<256> save_file_;
  // As long as the object table's folder, so every folder it holds fits.
  qnFEFixedText<260> save_folder_;
  int32_t chunk_tag_ = 0;
  qnExprContext variables_{qn::kFESavePanelVariables};
  int32_t date_[5] = {};
  qnSaveContainer container_;
};

namespace qn::fe {

// The object as its class by its type; null for another type.
qnFEScriptObjPanel* AsPanel(qnFEScriptObjBase* object);  // PANEL and SAVEPANEL
qnFEScriptObjSavePanel* AsSavePanel(qnFEScriptObjBase* object);
// The cell a digit item draws: the value itself for place 0, else the
// digit (value mod (place x 10)) / place, truncated toward zero.
int32_t PanelDigitCell(int32_t value, int32_t place);

}  // namespace qn::fe
