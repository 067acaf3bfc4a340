// Scroll bars and sliders of a UI script. They stand for the scroll-bar and
// slider tasks the UI-script task makes for them; the task sends their
// picture, place, range and value when the matching flag is set. Scripts
// move them with `pos`, set their range with `page` and read their value;
// key navigation steps them when the focus cannot move. Motions do not
// move them.
#pragma once

#include <cstdint>

#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_base.h"

namespace qn {

// The stored priority of a control before its PRI gives one; a PRI value p
// gives p + 20, as for images.
inline constexpr int32_t kFEControlPriority = 10;

}  // namespace qn

// What a scroll bar and a slider share: the picture, the display flag, the
// value and its range with their changed flags, the cell reference (POS2)
// that places them, the priority and the task that stands for them.
class qnFEScriptObjControl : public qnFEScriptObjBase {
 public:
  // The picture is sent again with the set-up. false (nothing changed) for
  // a name of 256 bytes or more.
  bool SetFileName(const char* name);
  void SetShown(int32_t shown);
  void SetValue(int32_t value);
  // The value, with its changed flag cleared.
  int32_t TakeValue();
  int32_t TakeFileChanged();
  void ClearValueAndRangeChanged() { value_changed_ = range_changed_ = 0; }
  qnFECellRef& pos2() { return pos2_; }
  const qnFECellRef& pos2() const { return pos2_; }
  void SetTaskId(int32_t id) { task_id_ = id; }

  const char* file_name() const { return file_name_.c_str(); }
  int32_t shown() const { return shown_; }
  int32_t minimum() const { return minimum_; }
  int32_t maximum() const { return maximum_; }
  int32_t value() const { return value_; }
  int32_t file_changed() const { return file_changed_; }
  int32_t range_changed() const { return range_changed_; }
  int32_t value_changed() const { return value_changed_; }
  int32_t priority() const { return priority_; }
  int32_t task_id() const { return task_id_; }

 protected:
  explicit qnFEScriptObjControl(qnFEScriptObjBase* parent) : qnFEScriptObjBase(parent) {}
  // FILE, POS2, PRI and DISP, which both kinds take alike.
  void SetUpSharedParameters(const qnFEScriptParamRecord& record);
  // Both bounds at once; the range counts as changed.
  void StoreRange(int32_t minimum, int32_t maximum);
  // Clears the range's changed flag and gives both bounds (either may be null).
  void TakeBounds(int32_t* minimum, int32_t* maximum);

 private:
  qnFEFixedText<256> file_name_;
  int32_t shown_ = 0;
  int32_t minimum_ = 0, maximum_ = 0;
  int32_t value_ = 0;
  int32_t file_changed_ = 0;
  int32_t range_changed_ = 0;
  int32_t value_changed_ = 0;
  qnFECellRef pos2_;
  int32_t priority_ = qn::kFEControlPriority;
  int32_t task_id_ = 0;
};

class qnFEScriptObjScroll : public qnFEScriptObjControl {
 public:
  explicit qnFEScriptObjScroll(qnFEScriptObjBase* parent);

  // FILE, POS, POS2, VRAM, PRI, PRI_P, DISP and TYPE.
  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;

  void SetPosition(int32_t x, int32_t y);
  void SetArea(int32_t a, int32_t b);
  void SetRange(int32_t minimum, int32_t maximum, int32_t page);
  // The range, with its changed flag cleared.
  void TakeRange(int32_t* minimum, int32_t* maximum, int32_t* page);

  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t area_a() const { return area_[0]; }
  int32_t area_b() const { return area_[1]; }
  int32_t page() const { return page_; }
  int32_t secondary_priority() const { return secondary_priority_; }
  // Non-zero: a horizontal bar.
  int32_t bar_type() const { return bar_type_; }

 private:
  int32_t x_ = 0, y_ = 0;
  int32_t area_[2] = {0, 0};
  int32_t page_ = 0;
  int32_t secondary_priority_ = 1000;
  int32_t bar_type_ = 0;
};

class qnFEScriptObjSlider : public qnFEScriptObjControl {
 public:
  explicit qnFEScriptObjSlider(qnFEScriptObjBase* parent);

  // FILE, POS2, PL, PRI and DISP: a slider has no POS.
  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;

  void SetRectangle(const qnFERect& rectangle);
  // Changed when the name or the index differs.
  void SetPlaneLink(const char* name, int32_t index);
  void SetRange(int32_t minimum, int32_t maximum) { StoreRange(minimum, maximum); }
  void TakeRange(int32_t* minimum, int32_t* maximum) { TakeBounds(minimum, maximum); }
  // The slider task's answer to its set-up.
  void SetVertical(int32_t vertical) { vertical_ = vertical; }

  const qnFERect& rectangle() const { return rectangle_; }
  const char* plane_name() const { return plane_name_.c_str(); }
  int32_t plane_index() const { return plane_index_; }
  int32_t vertical() const { return vertical_; }

 private:
  qnFERect rectangle_;
  qnFEFixedText<32> plane_name_;
  int32_t plane_index_ = 0;
  int32_t vertical_ = 0;
};

namespace qn::fe {

qnFEScriptObjScroll* AsScroll(qnFEScriptObjBase* object);
qnFEScriptObjSlider* AsSlider(qnFEScriptObjBase* object);

}  // namespace qn::fe
