// qnFEScriptObjButton: an IMAGE the player points at, clicks and reaches
// with keys. Besides the picture it carries what key navigation, the event
// dispatch and the UI-script task need: its cell in a key grid, named
// neighbours for the four directions (kept for scripts, not used for
// moving), a key that presses it, a lock, an event alias and an attached
// scroll bar or slider.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_on_demand.h"

struct qnFEKeyBlock;

// Key directions, as key navigation and the KEY_U..KEY_R links number them.
enum : int32_t { kFEKeyUp = 0, kFEKeyDown = 1, kFEKeyLeft = 2, kFEKeyRight = 3 };

struct qnFEKeyLink {
  int32_t set = 0;
  qnFEFixedText<32> name;
  int32_t index = 0;
};

class qnFEScriptObjButton : public qnFEScriptObjImage {
 public:
  explicit qnFEScriptObjButton(qnFEScriptObjBase* parent);

  // The IMAGE set-up, then SIZE, ENABLE, DEFAULT, the key links, TYPE,
  // KEYBLOCK and SYSKEY.
  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;

  // Directions above 3 are ignored; the link is set when the name is not empty.
  void SetKeyLink(int32_t direction, const char* name, int32_t index);
  void AttachObject(const char* name, int32_t index);
  void DetachObject();
  // The set flag; the name and index come out only when set.
  int32_t GetAttachedObject(const char** name, int32_t* index) const;
  // The grid the table links in the direction from the block; -1 for a block
  // outside the table, another direction, or a link outside the table.
  static int32_t NextKeyBlock(const std::vector<qnFEKeyBlock>& blocks, int32_t block, int32_t direction);

  // false (nothing changed) for a name of 32 bytes or more.
  bool SetDefaultName(const char* name) { return default_name_.Assign(name ? name : ""); }
  void SetButtonType(int32_t type) { button_type_ = type; }
  void SetLocked(int32_t locked) { locked_ = locked; }
  void SetKeyBlock(int32_t block, int32_t column, int32_t row) {
    key_block_ = block;
    key_column_ = column;
    key_row_ = row;
  }
  void SetSystemKey(int32_t key) { system_key_ = key; }

  const char* default_name() const { return default_name_.c_str(); }
  int32_t button_type() const { return button_type_; }
  int32_t locked() const { return locked_; }
  const qnFEKeyLink& key_link(int32_t direction) const;
  int32_t key_block() const { return key_block_; }
  int32_t key_column() const { return key_column_; }
  int32_t key_row() const { return key_row_; }
  int32_t system_key() const { return system_key_; }

 private:
  qnFEFixedText<32> default_name_;
  int32_t button_type_ = 0;
  int32_t locked_ = 0;
  qnFEOnDemand<std::array<qnFEKeyLink, 4>> key_links_;
  int32_t key_block_ = -1;
  int32_t key_column_ = 0;
  int32_t key_row_ = 0;
  int32_t attached_set_ = 0;
  qnFEFixedText<32> attached_name_;
  int32_t attached_index_ = 0;
  int32_t system_key_ = -1;
};

namespace qn::fe {

// The object as a button; null for another type.
qnFEScriptObjButton* AsButton(qnFEScriptObjBase* object);
const qnFEScriptObjButton* AsButton(const qnFEScriptObjBase* object);

}  // namespace qn::fe
