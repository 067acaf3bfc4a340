/*
 * Runs a slider made of one picture layer, shown by an image list task, and two child button
 * tasks, one for the track and one for the knob. Setup loads the picture, adds the layer and
 * registers the buttons, and later messages work on that state. Input and set values meet in two
 * linked numbers, the knob's pixel position along the track and the value, which PosToValue and
 * ValueToPos convert into each other. UpdateKnob then moves the layer. During a drag the knob
 * button's receiver rectangle is withdrawn, and Release puts it back.
 */
#include "task/slider_task.h"

#include <cstdlib>
#include <cstring>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "task/button_messages.h"
#include "task/control_steps.h"
#include "task/control_task_steps.h"
#include "task/input_messages.h"
#include "task/plane_messages.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace {

constexpr uint32_t kKnobNormalFrame = 0, kKnobHoverFrame = 2, kKnobPressedFrame = 3;

}  // namespace

qnTaskCtrlSlider::qnTaskCtrlSlider(uint32_t frame_rate, int32_t id, const char* name)
    : qnTaskBase(frame_rate, id, name) {}

qnTaskCtrlSlider::~qnTaskCtrlSlider() {
  // The buttons are children and go with the tree; the layer and the picture
  // are ours to give back.
  DestroyTree();
  // DestroyTree has already taken the buttons, so their ids are cleared first; otherwise
  // DeleteButtons would send delete messages to tasks that are gone.
  knob_button_ = track_button_ = -1;
  ReleaseResources();
}

// The input task answers through the two pointers; both start at 0 so that the caller has defined
// numbers even if nothing is written.
void qnTaskCtrlSlider::CursorPosition(int32_t* x, int32_t* y) {
  *x = *y = 0;
  qn::AskInputTask(*this, kInputMsgPointerPosition, TaskParam(x), TaskParam(y));
}

void qnTaskCtrlSlider::DeleteButtons() {
  // A second setup makes new buttons: the old ones must not stay registered
  // with the input task, nor live on as children.
  intptr_t ignored = 0;
  for (int32_t* button : {&knob_button_, &track_button_}) {
    if (*button >= 0) Send(id(), *button, kTaskMsgDelete, 0, 0, 0, &ignored);
    *button = -1;
  }
}

void qnTaskCtrlSlider::ReleaseResources() {
  DeleteButtons();
  qn::ReleaseControlPicture(file_);
  // The layer is taken out of the image list before the knob handle is released, because
  // layer_.image points at the picture that handle holds.
  if (layer_added_) {
    intptr_t ignored = 0;
    Send(id(), setup_.image_list, kImageListMsgRemoveLayer, setup_.layer, 0, 0, &ignored);
    layer_added_ = false;
  }
  layer_.image = nullptr;
  qnImageHandle::ReleaseIfSet(knob_);
  knob_ = nullptr;
  dragging_ = 0;
}

void qnTaskCtrlSlider::Setup(const qnSliderSetup* block) {
  // Must run before setup_ is overwritten: removing the old layer needs the image list id and
  // layer number of the previous block.
  ReleaseResources();
  setup_result_ = 0;
  // Without a block the control only lets go of what it showed.
  if (!block) return;
  setup_ = *block;

  file_ = qn::ReadControlPicture(setup_.file);
  if (!file_) {
    ReleaseResources();
    return;
  }
  knob_info_ = {};
  QueryImageFrameInfo(&knob_info_, *file_, kKnobNormalFrame);
  // Without a knob picture there is nothing to place or to register.
  knob_ = CreateImageHandleFromMemory(*file_, kKnobNormalFrame);
  if (!knob_) {
    ReleaseResources();
    return;
  }

  const int32_t left = setup_.track[0], top = setup_.track[1];
  const int32_t w = setup_.track[2] - left, h = setup_.track[3] - top;
  // The longer side gives the direction, and a square track counts as horizontal. The knob's
  // travel is the track length less the knob's canvas: a track of 100, 20, 300, 40 with a canvas
  // 16 wide is horizontal and has positions 0 to 184.
  vertical_ = static_cast<uint32_t>(w) < static_cast<uint32_t>(h) ? 1 : 0;
  position_maximum_ = vertical_ ? h - knob_info_.canvas_height : w - knob_info_.canvas_width;

  layer_ = qn::ControlLayer(knob_->image, left + setup_.knob_dx, top + setup_.knob_dy);
  intptr_t ignored = 0;
  Send(id(), setup_.image_list, kImageListMsgSetLayer, setup_.layer, TaskParam(&layer_), 0, &ignored);
  layer_added_ = true;

  track_button_ = qn::CreateControlChild(*this, kTaskTypeButton, "slider btn");
  knob_button_ = qn::CreateControlChild(*this, kTaskTypeButton, "slider btn");
  qn::RegisterControlButton(*this, track_button_, left, top, left + w, top + h, setup_.layer);
  const qnImage& knob = *knob_->image;
  const int32_t knob_left = left + static_cast<int32_t>(knob.offset_x);
  const int32_t knob_top = top + static_cast<int32_t>(knob.offset_y);
  qn::RegisterControlButton(*this, knob_button_, knob_left, knob_top, knob_left + static_cast<int32_t>(knob.width),
                            knob_top + static_cast<int32_t>(knob.height), setup_.layer + 1);
  setup_result_ = 1;
}

// The lower limit is applied last, so a knob longer than its track stays at 0: with a maximum of
// -5, position 10 becomes -5 and then 0. The 64-bit parameter lets callers pass sums of
// coordinates without overflow.
int32_t qnTaskCtrlSlider::LimitPosition(int64_t position) const {
  if (position > position_maximum_) position = position_maximum_;
  if (position < 0) position = 0;
  return static_cast<int32_t>(position);
}

// The value counts from 0 up to this span, and the minimum is not added to it: the range {10, 60}
// gives values 0 to 50. Widening before the subtraction keeps far apart limits from overflowing.
int64_t qnTaskCtrlSlider::ValueSpan() const { return std::llabs(int64_t{value_maximum_} - value_minimum_); }

int32_t qnTaskCtrlSlider::PosToValue() const {
  return static_cast<int32_t>(
      ControlPositionToValue(knob_position_, std::llabs(int64_t{position_maximum_}), ValueSpan()));
}

// Limits value_ itself as well as placing the knob. With span 50 and maximum position 184, value
// 70 becomes 50 at position 184, and -3 becomes 0 at position 0. The conversion is reached only
// for values strictly between 0 and the span, so it never sees a span of zero.
void qnTaskCtrlSlider::ValueToPos() {
  const int64_t n = ValueSpan();
  if (value_ <= 0) {
    value_ = 0;
    knob_position_ = 0;
  } else if (value_ >= n) {
    value_ = static_cast<int32_t>(n);
    knob_position_ = position_maximum_;
  } else {
    knob_position_ =
        static_cast<int32_t>(ControlValueToPositionExact(value_, std::llabs(int64_t{position_maximum_}), n));
  }
}

// Pass false for move_button during a drag, since setting the rectangle would undo its withdrawal.
void qnTaskCtrlSlider::UpdateKnob(bool move_button) {
  const int32_t left = setup_.track[0], top = setup_.track[1];
  layer_.x = left + setup_.knob_dx + (vertical_ ? 0 : knob_position_);
  layer_.y = top + setup_.knob_dy + (vertical_ ? knob_position_ : 0);
  if (layer_added_) {
    intptr_t ignored = 0;
    Send(id(), setup_.image_list, kImageListMsgUpdateLayer, setup_.layer, TaskParam(&layer_), 0, &ignored);
  }
  if (move_button) MoveKnobButton(false);
}

void qnTaskCtrlSlider::MoveKnobButton(bool withdraw) {
  if (knob_button_ < 0) return;
  if (withdraw) {
    qn::AskInputTask(*this, kInputMsgSetReceiverRect, knob_button_, 0);
    return;
  }
  const int32_t x = setup_.track[0] + (vertical_ ? 0 : knob_position_);
  const int32_t y = setup_.track[1] + (vertical_ ? knob_position_ : 0);
  int32_t rect[4] = {x, y, x + knob_info_.width, y + knob_info_.height};
  qn::AskInputTask(*this, kInputMsgSetReceiverRect, knob_button_, TaskParam(rect));
}

void qnTaskCtrlSlider::SetKnobFrame(uint32_t frame) {
  // A knob handle here also means that the layer is in the image list: Setup adds it right after
  // making the handle, and ReleaseResources drops both.
  if (!knob_ || !file_) return;
  // A picture without this frame keeps showing the one it has.
  qnImageHandle* fresh = CreateImageHandleFromMemory(*file_, frame);
  // The new handle is made before the old one is released, so a failure leaves the layer with a
  // valid picture.
  if (!fresh) return;
  qnImageHandle::Release(knob_);
  knob_ = fresh;
  layer_.image = knob_->image;
  intptr_t ignored = 0;
  Send(id(), setup_.image_list, kImageListMsgUpdateLayer, setup_.layer, TaskParam(&layer_), 0, &ignored);
}

// Accepts an event only from one of the two buttons, and only if that button reports the mouse
// bit. A negative id is never asked, so its bits stay 0 and it is refused.
bool qnTaskCtrlSlider::TakesEvent(int32_t sender, int32_t button) {
  intptr_t bits = 0;
  if (button >= 0) Send(id(), button, kButtonMsgEventBits, 0, 0, 0, &bits);
  if (!(bits & kMouseEventBit) || (button != knob_button_ && button != track_button_) || button < 0) {
    qn::RefuseButtonEvent(*this, sender);
    return false;
  }
  return true;
}

void qnTaskCtrlSlider::Press(int32_t sender, int32_t button, intptr_t p2) {
  if (!TakesEvent(sender, button)) return;
  if (p2 != 0) return;  // only the first virtual button moves the knob
  if (button == knob_button_) {
    SetKnobFrame(kKnobPressedFrame);
    dragging_ = 1;
    // While dragging, the knob takes the pointer wherever it goes.
    MoveKnobButton(true);
    CursorPosition(&grab_x_, &grab_y_);
    // The grab point is kept relative to the track's corner, the same base Drag subtracts from the
    // pointer.
    grab_x_ -= setup_.track[0];
    grab_y_ -= setup_.track[1];
    drag_origin_ = knob_position_;
    return;
  }
  int32_t x = 0, y = 0;
  CursorPosition(&x, &y);
  // Centres the knob on the pointer: with the track's left at 100, a canvas 16 wide and the
  // pointer at 200, the position is 200 - 8 - 100 = 92.
  const int64_t centred = vertical_ ? int64_t{y} - knob_info_.canvas_height / 2 - setup_.track[1]
                                    : int64_t{x} - knob_info_.canvas_width / 2 - setup_.track[0];
  knob_position_ = LimitPosition(centred);
  value_ = PosToValue();
  // Converting back moves the knob from the raw pixel to the place that belongs to the value.
  ValueToPos();
  UpdateKnob(true);
  qn::NotifyControlParent(*this, kTaskMsgControlValue, value_);
}

void qnTaskCtrlSlider::Release(int32_t sender, int32_t button, intptr_t p2) {
  if (!TakesEvent(sender, button)) return;
  if (button != knob_button_ || p2 != 0) return;
  SetKnobFrame(kKnobNormalFrame);
  qn::AskInputTask(*this, kInputMsgClearHover, 0, 0);
  dragging_ = 0;
  MoveKnobButton(false);
  // The knob settles on its value's place once the drag ends. The parent is not told here, as Drag
  // has already reported each change.
  value_ = PosToValue();
  ValueToPos();
  UpdateKnob(true);
}

void qnTaskCtrlSlider::Drag(const int32_t* point) {
  if (!dragging_ || !point) return;
  const int64_t moved =
      vertical_ ? int64_t{point[1]} - grab_y_ - setup_.track[1] : int64_t{point[0]} - grab_x_ - setup_.track[0];
  // Measured from where the drag began, not from the last step, so overshooting the track's end
  // adds no drift. With origin 92, grab 100 and track left 100, a pointer at 230 gives 92 + 30 =
  // 122. The knob is not moved to the value's place here, so it follows the pointer by pixels.
  knob_position_ = LimitPosition(drag_origin_ + moved);
  const int32_t before = value_;
  value_ = PosToValue();
  UpdateKnob(false);
  if (value_ != before) qn::NotifyControlParent(*this, kTaskMsgControlValue, value_);
}

// Returns 0 for the messages it takes and 1 for the rest. The orientation message writes through
// out, which must not be null there.
intptr_t qnTaskCtrlSlider::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2,
                                         intptr_t /*p3*/, intptr_t* out) {
  switch (type) {
    case kTaskMsgReceiverDrag: Drag(TaskParamPtr<const int32_t>(p2)); return 0;
    case kTaskMsgButtonPressed: Press(sender, static_cast<int32_t>(p1), p2); return 0;
    case kTaskMsgButtonReleased: Release(sender, static_cast<int32_t>(p1), p2); return 0;
    case kPlaneMsgButtonHover:
      // The sign test matters because knob_button_ is -1 while there are no buttons, and an id of
      // -1 would match it.
      if (p1 >= 0 && p1 == knob_button_) {
        SetKnobFrame(p2 ? kKnobHoverFrame : kKnobNormalFrame);
      } else if (p1 < 0 || p1 != track_button_) {
        qn::RefuseButtonEvent(*this, sender);
      }
      return 0;
    case kSliderMsgSetup: Setup(TaskParamPtr<const qnSliderSetup>(p2)); return 0;
    case kSliderMsgVisible: return 0;
    case kSliderMsgEnable: {
      intptr_t ignored = 0;
      for (int32_t button : {knob_button_, track_button_})
        if (button >= 0) Send(id(), button, kButtonMsgEnable, 0, p2, 0, &ignored);
      return 0;
    }
    case kSliderMsgRange:
      // Value and knob stay as they are until the next conversion, so a new range shows after a
      // following value message or pointer action.
      if (const auto* range = TaskParamPtr<const int32_t>(p2)) {
        value_minimum_ = range[0];
        value_maximum_ = range[1];
      }
      return 0;
    case kSliderMsgValue:
      value_ = static_cast<int32_t>(p2);
      ValueToPos();
      UpdateKnob(true);
      // The parent receives the value after limiting, which can differ from the one sent, and
      // receives it even if nothing changed.
      qn::NotifyControlParent(*this, kTaskMsgControlValue, value_);
      return 0;
    case kSliderMsgOrientation: *out = vertical_; return 0;
    default: return 1;
  }
}

namespace {

qnTaskBase* MakeSliderTask(const qnTaskCreateArgs& a) { return new qnTaskCtrlSlider(a.frame_rate, a.id, a.name); }

}  // namespace

void RegisterSliderTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeCtrlSlider, MakeSliderTask); }
