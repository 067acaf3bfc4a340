/*
 * Edits the key bindings of one button at a time. ShowControls fills rows_ and repeats_ from the
 * selected button's record and StoreControls writes them back, while Code and Repeat map a slot
 * number to the record's field for both directions.
 */
#include "tools/settings_input_page.h"

#include <cstring>

uint8_t& qnInputPageModel::Code(qnButtonDefinition& b, int slot) {
  uint8_t* codes[kBindingSlots] = {&b.keyboard1, &b.keyboard2, &b.mouse1, &b.mouse2, &b.joypad1, &b.joypad2};
  return *codes[slot];
}

uint8_t& qnInputPageModel::Repeat(qnButtonDefinition& b, int slot) {
  uint8_t* flags[kBindingSlots] = {&b.rep_keyboard1, &b.rep_keyboard2, &b.rep_mouse1,
                                   &b.rep_mouse2,    &b.rep_joypad1,   &b.rep_joypad2};
  return *flags[slot];
}

std::span<const qnKeyName> qnInputPageModel::Table(int slot) {
  if (slot < 2) return qn::KeyboardKeyNames();
  if (slot < 4) return qn::MouseKeyNames();
  return qn::JoypadKeyNames();
}

void qnInputPageModel::Load(const qnSettings& from) {
  std::memcpy(names_, from.key_names, sizeof(names_));
  std::memcpy(buttons_, from.keys, sizeof(buttons_));
  listed_.clear();
  // A button without a name is not listed, but its bindings stay in buttons_ and are stored back
  // unchanged.
  for (int i = 0; i < 64; ++i)
    if (names_[i][0] != 0) listed_.push_back(i);
  selected_ = listed_.empty() ? -1 : listed_[0];
  ShowControls();
}

void qnInputPageModel::Store(qnSettings& to) const {
  // Works on a copy because Store is const: the shown controls are included without touching the
  // page itself.
  qnInputPageModel copy = *this;
  copy.StoreControls();
  std::memcpy(to.keys, copy.buttons_, sizeof(copy.buttons_));
}

void qnInputPageModel::Select(int button) {
  // Has to run before selected_ changes, or the old button's rows would be written into the new
  // one.
  StoreControls();
  selected_ = button;
  ShowControls();
}

void qnInputPageModel::ShowControls() {
  for (int slot = 0; slot < kBindingSlots; ++slot) {
    if (selected_ < 0) {
      rows_[slot] = -1;
      repeats_[slot] = false;
      continue;
    }
    qnButtonDefinition& b = buttons_[selected_];
    rows_[slot] = qn::FindKeyRow(Table(slot), Code(b, slot));
    // A slot with code 0 shows its repeat as off, so the next StoreControls also clears a repeat
    // flag left in the record.
    repeats_[slot] = Code(b, slot) != 0 && Repeat(b, slot) != 0;
  }
}

void qnInputPageModel::StoreControls() {
  if (selected_ < 0) return;
  qnButtonDefinition& b = buttons_[selected_];
  for (int slot = 0; slot < kBindingSlots; ++slot) {
    // A code the drop-down has no row for (a hand-edited setup.xml) is kept
    // as stored: writing "no selection" over it would lose the binding.
    if (rows_[slot] >= 0) Code(b, slot) = Table(slot)[rows_[slot]].code;
    Repeat(b, slot) = repeats_[slot] ? 1 : 0;
  }
}

void qnInputPageModel::Choose(int slot, int row) {
  // The slot is checked first, since Table would give the joypad names for any slot above 3.
  if (slot < 0 || slot >= kBindingSlots || row < 0 || row >= static_cast<int>(Table(slot).size())) return;
  rows_[slot] = row;
  StoreControls();
}

void qnInputPageModel::SetRepeat(int slot, bool on) {
  if (slot < 0 || slot >= kBindingSlots) return;
  repeats_[slot] = on;
  StoreControls();
}
