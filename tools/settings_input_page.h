// The input page "入力": the 64 virtual buttons, each bound to two keyboard
// keys, two mouse buttons and two joypad buttons with a repeat switch each.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "tools/settings_key_names.h"
#include "tools/settings_page.h"

// The six bindings of a button, in the order the record keeps them.
enum class qnBindingSlot { kKeyboard1, kKeyboard2, kMouse1, kMouse2, kJoypad1, kJoypad2 };
inline constexpr int kBindingSlots = 6;
// The drop-downs and repeat boxes, slot by slot.
inline constexpr int32_t kIdBindingList[kBindingSlots] = {1064, 1066, 1068, 1070, 1072, 1074};
inline constexpr int32_t kIdRepeatBox[kBindingSlots] = {1065, 1067, 1069, 1071, 1073, 1075};
inline constexpr int32_t kIdButtonList = 1063;

class qnInputPageModel : public qnSettingsPage {
 public:
  qnInputPageModel() : qnSettingsPage(kPageInput) {}
  void Load(const qnSettings& from) override;
  void Store(qnSettings& to) const override;

  // The defined buttons (a name whose first byte is not 0), in number order.
  const std::vector<int>& listed() const { return listed_; }
  int selected() const { return selected_; }
  std::string name(int button) const { return std::string(names_[button], strnlen(names_[button], 32)); }
  // Shows another button: the controls go into the button shown so far first.
  void Select(int button);

  static std::span<const qnKeyName> Table(int slot);
  // The drop-down's row for the shown button, -1 for no selection.
  int shown_row(int slot) const { return rows_[slot]; }
  // A repeat box shows set only when its binding is not "設定無し".
  bool shown_repeat(int slot) const { return repeats_[slot]; }
  // The player picks a row or toggles a box; both store at once.
  void Choose(int slot, int row);
  void SetRepeat(int slot, bool on);

 private:
  void ShowControls();
  void StoreControls();
  static uint8_t& Code(qnButtonDefinition& b, int slot);
  static uint8_t& Repeat(qnButtonDefinition& b, int slot);

  char names_[64][32] = {};
  qnButtonDefinition buttons_[64] = {};
  std::vector<int> listed_;
  int selected_ = -1;
  int rows_[kBindingSlots] = {-1, -1, -1, -1, -1, -1};
  bool repeats_[kBindingSlots] = {};
};
