/*
 * Keeps the numbered items of a panel and fills those of a save panel from a save file. The
 * setters find or make an item, stamp its kind and write the fields that kind uses, so fields left
 * by an earlier kind stay stored. For a save panel, SetDescription comes first; LoadSave then
 * reads the file, its date and its variables and calls FillItems, which works through the same
 * panel setters. SetDisplayed, HideDisplayedRange and LoadSave mark the object as changed, while
 * the item setters do not.
 */
#include "uiscript/fe_panel_objects.h"

#include <algorithm>
#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/image_handle.h"
#include "uiscript/fe_object_types.h"

// --- qnFEScriptObjPanel ---

qnFEScriptObjPanel::qnFEScriptObjPanel(qnFEScriptObjBase* parent) : qnFEScriptObjImage(parent) { SetType(kFEObjPanel); }

qnFEScriptObjPanel::~qnFEScriptObjPanel() {
  // Replacing each picture with null gives back the uses the items own; pictures that are only
  // borrowed are left alone.
  for (auto& [number, item] : items_) ReplacePicture(&item, nullptr, 0);
}

void qnFEScriptObjPanel::ReplacePicture(qnFEPanelItem* item, qnImageHandle* picture, int32_t owned) {
  // Putting the same handle back must not release it first, since the item would then keep a
  // handle whose use is gone.
  if (item->picture_owned && item->picture && item->picture != picture) qnImageHandle::Release(item->picture);
  item->picture = picture;
  // A null picture is never marked as owned, whatever the caller passed.
  item->picture_owned = picture ? owned : 0;
}

qnFEPanelItem* qnFEScriptObjPanel::FindItem(int32_t number, bool create) {
  const auto it = items_.find(number);
  if (it != items_.end()) return &it->second;
  if (!create) return nullptr;
  // Map nodes do not move, so a returned item pointer stays valid while other items are added.
  return &items_.emplace(number, qnFEPanelItem{}).first->second;
}

const qnFEPanelItem* qnFEScriptObjPanel::FindItem(int32_t number) const {
  const auto it = items_.find(number);
  return it == items_.end() ? nullptr : &it->second;
}

void qnFEScriptObjPanel::SetItemPicture(int32_t number, qnImageHandle* picture, int32_t owned) {
  qnFEPanelItem* item = FindItem(number, true);
  item->kind = kFEPanelItemPicture;
  ReplacePicture(item, picture, owned);
}

bool qnFEScriptObjPanel::SetItemObject(int32_t number, const char* name, int32_t index) {
  // The name is tried in a local copy before the item is looked up, so a refused name neither
  // changes an item nor creates one.
  qnFEFixedText<32> stored;
  if (!stored.Assign(name ? name : "")) return false;
  qnFEPanelItem* item = FindItem(number, true);
  item->kind = kFEPanelItemObjectCell;
  item->object_name = stored;
  item->object_index = index;
  return true;
}

void qnFEScriptObjPanel::SetItemText(int32_t number, const std::string& text, const qnFEPanelTextStyle& style) {
  qnFEPanelItem* item = FindItem(number, true);
  item->kind = kFEPanelItemText;
  // The text goes into a new string and the old one is not edited, so anyone still holding the
  // earlier pointer keeps the earlier text.
  item->text = std::make_shared<const std::string>(text);
  item->style = style;
}

bool qnFEScriptObjPanel::SetItemObjectDigit(int32_t number, const char* name, int32_t index, int32_t value,
                                            int32_t place, int32_t raw) {
  if (!SetItemObject(number, name, index)) return false;
  // SetItemObject has just made or found this item, so the lookup cannot return null; the kind it
  // set is then overwritten.
  qnFEPanelItem* item = FindItem(number, false);
  item->kind = kFEPanelItemObjectDigit;
  item->value = value;
  item->digit_place = place;
  item->raw_cell = raw;
  item->style.max_lines = 1;
  item->style.line_gap = 0;
  return true;
}

void qnFEScriptObjPanel::SetItemPictureNumber(int32_t number, int32_t value, qnImageHandle* picture, int32_t place,
                                              int32_t raw) {
  qnFEPanelItem* item = FindItem(number, true);
  item->kind = kFEPanelItemPictureNumber;
  ReplacePicture(item, picture, 0);
  item->value = value;
  item->digit_place = place;
  item->raw_cell = raw;
  item->style.max_lines = 1;
  item->style.line_gap = 0;
}

// Only the kind changes: an owned picture stays held until another replaces it or the panel is
// destroyed.
void qnFEScriptObjPanel::ClearItem(int32_t number) { FindItem(number, true)->kind = kFEPanelItemOwnCell; }

void qnFEScriptObjPanel::AddFontEntry(int32_t number, const qnFEFontEntry& entry) {
  FindItem(number, true)->fonts.push_back(entry);
  font_entries_changed_ = 1;
}

int32_t qnFEScriptObjPanel::GetFontEntry(int32_t number, int32_t i, qnFEFontEntry* out) {
  const qnFEPanelItem* item = FindItem(number);
  if (!item || i < 0 || static_cast<size_t>(i) >= item->fonts.size()) return 0;
  if (out) *out = item->fonts[static_cast<size_t>(i)];
  // A successful read clears the changed mark, even with a null out; a failed one leaves it set.
  font_entries_changed_ = 0;
  return 1;
}

bool qnFEScriptObjPanel::SetDisplayed(int32_t number, int32_t shown) {
  // The list is kept sorted and free of duplicates, so a binary search finds both whether the
  // number is there and where it would go.
  const auto at = std::lower_bound(displayed_.begin(), displayed_.end(), number);
  const bool present = at != displayed_.end() && *at == number;
  if (shown && !present) {
    // The limit applies only to a number not yet shown; showing one already in a full list still
    // succeeds.
    if (displayed_count() >= qn::kFEMaxDisplayedItems) return false;
    displayed_.insert(at, number);
  }
  if (!shown && present) displayed_.erase(at);
  SetFileChanged(1);
  return true;
}

void qnFEScriptObjPanel::HideDisplayedRange(int32_t first, int32_t last) {
  // A reversed range is skipped, because its two bounds could form an invalid iterator pair for
  // erase. With 2, 5 and 9 shown, hiding 3 to 9 leaves only 2.
  if (first <= last) {
    displayed_.erase(std::lower_bound(displayed_.begin(), displayed_.end(), first),
                     std::upper_bound(displayed_.begin(), displayed_.end(), last));
  }
  SetFileChanged(1);
}

int32_t qnFEScriptObjPanel::DisplayedAt(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= displayed_.size()) return -1;
  return displayed_[static_cast<size_t>(i)];
}

bool qnFEScriptObjPanel::SetFileName(const char* text) {
  // A name the image object refuses returns here, before any rebuild is asked for.
  if (!qnFEScriptObjImage::SetFileName(text)) return false;
  SetRebuild(1);
  return true;
}

// --- qnFEScriptObjSavePanel ---

qnFEScriptObjSavePanel::qnFEScriptObjSavePanel(qnFEScriptObjBase* parent, const char* save_folder)
    : qnFEScriptObjPanel(parent) {
  // The panel constructor has already set the PANEL type; this replaces it, and AsSavePanel relies
  // on the result.
  SetType(kFEObjSavePanel);
  save_folder_.Assign(save_folder ? save_folder : "");
}

void qnFEScriptObjSavePanel::SetDescription(int32_t number, const qnFEPanelDescription& description) {
  // A second description for the same number replaces the first. The item itself changes only at
  // the next FillItems.
  descriptions_[number] = description;
}

int32_t qnFEScriptObjSavePanel::GetSaveVariable(int32_t index) const {
  if (index < 0 || index >= qn::kFESavePanelVariables) return 0;
  return variables_.GetVariable(index);
}

void qnFEScriptObjSavePanel::LoadSave(const char* file_name, int32_t chunk_tag, int32_t first) {
  const bool named = save_file_.Assign(file_name ? file_name : "");
  if (!named) save_file_.Clear();
  chunk_tag_ = chunk_tag;
  const bool read =
      named && !save_folder_.empty() && container_.ReadFile(save_folder_.c_str(), save_file_.c_str()) == 1;
  // Cleared before the result is looked at, so a failed read shows no date from the previous save.
  std::fill(std::begin(date_), std::end(date_), 0);
  if (read) {
    // Cleared again when the time lookup fails, so that no partly written date remains.
    if (!GetSaveFileTime(save_folder_.c_str(), save_file_.c_str(), &date_[0], &date_[1], &date_[2], &date_[3],
                         &date_[4]))
      std::fill(std::begin(date_), std::end(date_), 0);
    uint32_t size = 0;
    const uint8_t* bytes = container_.FindChunk(static_cast<uint32_t>(chunk_tag), &size);
    // A negative first variable would write before the variables; it copies
    // nothing, like one past their end.
    if (bytes && first >= 0 && first < qn::kFESavePanelVariables) {
      // Only the values that land in the variables are read; save values
      // are little-endian whatever the machine.
      const uint32_t count = std::min<uint32_t>(size / 4, static_cast<uint32_t>(qn::kFESavePanelVariables - first));
      // The division drops trailing bytes that do not make a whole value. With first at 1000 there
      // is room for 24 values, so a 200-byte chunk, which holds 50, supplies only 24.
      std::vector<int32_t> values(count);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* b = bytes + i * 4;
        // The lowest byte comes first: 0x10, 0x27, 0, 0 gives 0x2710, which is 10000.
        values[i] = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
      }
      variables_.SetVariables(first, static_cast<int32_t>(count), values.data());
    }
  }
  SetFileChanged(1);
  // Runs after a failed read too, so date items fall back to zeros.
  FillItems();
}

qnImageHandle* qnFEScriptObjSavePanel::DecodeChunkPicture(int32_t tag) const {
  uint32_t size = 0;
  const uint8_t* bytes = container_.FindChunk(static_cast<uint32_t>(tag), &size);
  if (!bytes || size == 0) return nullptr;
  // The decoders get their own copy: the chunk stays the container's.
  qnSharedBufferRef source;
  if (!source.Allocate(size)) return nullptr;
  std::memcpy(source.data, bytes, size);
  qnImageHandle* picture = CreateImageHandleFromMemory(source, 0);
  // Gives back this function's own use of the buffer, whether or not a picture came out.
  source.Release();
  return picture;
}

void qnFEScriptObjSavePanel::FillItems() {
  // Works in two steps: kinds that need no value are finished in the first switch and continue
  // with the next description, while the others first get a value and text from their source and
  // are then stored by kind.
  for (const auto& [number, d] : descriptions_) {
    switch (d.kind) {
      case kFESaveItemNorm: ClearItem(number); continue;
      case kFESaveItemImage:
        if (d.source == kFESaveFromPictureChunk) {
          // The decoded handle's use passes to the item, hence owned is 1. If decoding fails, the
          // item keeps what it had.
          if (qnImageHandle* picture = DecodeChunkPicture(d.chunk_tag)) SetItemPicture(number, picture, 1);
        } else {
          // The description's picture is borrowed, so the item must not release it.
          SetItemPicture(number, d.picture, 0);
        }
        continue;
      case kFESaveItemImageObject: SetItemObject(number, d.object_name.c_str(), d.object_index); continue;
      default: break;
    }
    int32_t value = 0;
    std::string text;
    switch (d.source) {
      case kFESaveFromVariable:
        value = GetSaveVariable(d.variable);
        text = std::to_string(value);
        break;
      case kFESaveFromPictureChunk:
        // A picture source overrides the described kind here: the item becomes a plain picture
        // even if a text or number was asked for.
        if (qnImageHandle* picture = DecodeChunkPicture(d.chunk_tag)) SetItemPicture(number, picture, 1);
        continue;
      case kFESaveFromTextChunk: {
        uint32_t size = 0;
        const uint8_t* bytes = container_.FindChunk(static_cast<uint32_t>(d.chunk_tag), &size);
        // A missing or overlong chunk leaves the item as it was. For a chunk that is accepted,
        // only the text is set and value stays 0.
        if (!bytes || size > qn::kFESaveTextChunkMax) continue;
        // The text ends at its first NUL or at the chunk's end, whichever
        // comes first: a chunk need not carry a terminator.
        const char* chars = reinterpret_cast<const char*>(bytes);
        text.assign(chars, strnlen(chars, size));
        break;
      }
      case kFESaveFromYear:
      case kFESaveFromMonth:
      case kFESaveFromDay:
      case kFESaveFromHour:
      case kFESaveFromMinute:
        // The date sources are numbered in the order of date_, so kFESaveFromHour, 6, less
        // kFESaveFromYear, 3, reads date_[3]. Both orders must change together.
        value = date_[d.source - kFESaveFromYear];
        text = std::to_string(value);
        break;
      default: continue;
    }
    switch (d.kind) {
      case kFESaveItemNumberObject:
        SetItemObjectDigit(number, d.object_name.c_str(), d.object_index, value, d.digit_place, d.raw_cell);
        break;
      case kFESaveItemNumberPicture: SetItemPictureNumber(number, value, d.picture, d.digit_place, d.raw_cell); break;
      case kFESaveItemString:
      // Both kinds store the same text; a variable or date source has already been written out in
      // decimal.
      case kFESaveItemNumberText: SetItemText(number, text, d.style); break;
      default: break;
    }
  }
}

namespace qn::fe {

qnFEScriptObjPanel* AsPanel(qnFEScriptObjBase* object) {
  // The type id stands in for a runtime cast, so the static_cast is valid only while objects of
  // other classes never carry these two ids.
  return object && (object->type() == kFEObjPanel || object->type() == kFEObjSavePanel)
             ? static_cast<qnFEScriptObjPanel*>(object)
             : nullptr;
}

qnFEScriptObjSavePanel* AsSavePanel(qnFEScriptObjBase* object) {
  return object && object->type() == kFEObjSavePanel ? static_cast<qnFEScriptObjSavePanel*>(object) : nullptr;
}

}  // namespace qn::fe
