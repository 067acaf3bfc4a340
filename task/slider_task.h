// The slider control (type 41): a knob that the player drags along a track,
// or moves by clicking the track, mapped onto a whole value 0..|maximum -
// minimum|. The knob is a layer of an image-list task; the track and the knob
// take input through two child buttons ("slider btn"). Every change of value
// goes to the parent with message 25.
#pragma once

#include <cstdint>

#include "graphics/image_codec_registry.h"
#include "task/image_list_messages.h"
#include "task/slider_messages.h"
#include "task/task_base.h"

struct qnImageHandle;
struct qnSharedBufferRef;

class qnTaskCtrlSlider : public qnTaskBase {
 public:
  qnTaskCtrlSlider(uint32_t frame_rate, int32_t id, const char* name);
  ~qnTaskCtrlSlider() override;

  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  int32_t setup_result() const { return setup_result_; }
  int32_t value() const { return value_; }
  int32_t knob_position() const { return knob_position_; }
  int32_t position_maximum() const { return position_maximum_; }
  int32_t knob_button() const { return knob_button_; }
  int32_t track_button() const { return track_button_; }
  bool vertical() const { return vertical_ != 0; }
  bool dragging() const { return dragging_ != 0; }

 private:
  static constexpr intptr_t kMouseEventBit = 2;  // the input task's device bit for the mouse
  void Setup(const qnSliderSetup* block);
  // Drops the picture, the knob layer and the buttons of the last setup.
  void ReleaseResources();
  void DeleteButtons();
  void Press(int32_t sender, int32_t button, intptr_t p2);
  void Release(int32_t sender, int32_t button, intptr_t p2);
  void Drag(const int32_t* point);
  // False (after refusing the event to the sender) unless the last event came
  // from the mouse and the button is one of ours.
  bool TakesEvent(int32_t sender, int32_t button);
  int32_t LimitPosition(int64_t position) const;
  int64_t ValueSpan() const;
  int32_t PosToValue() const;
  void ValueToPos();
  void UpdateKnob(bool move_button);
  void MoveKnobButton(bool withdraw);
  void SetKnobFrame(uint32_t frame);
  void CursorPosition(int32_t* x, int32_t* y);

  qnSliderSetup setup_{};
  qnSharedBufferRef* file_ = nullptr;
  qnImageHandle* knob_ = nullptr;
  int32_t knob_button_ = -1;
  int32_t track_button_ = -1;
  qnImageListLayerBlock layer_{};
  bool layer_added_ = false;
  int32_t setup_result_ = 0;
  int32_t position_maximum_ = 0;
  int32_t value_minimum_ = 0, value_maximum_ = 0;
  int32_t value_ = 0;
  int32_t knob_position_ = 0;
  int32_t dragging_ = 0;
  qnImageFrameInfo knob_info_{};
  int32_t grab_x_ = 0, grab_y_ = 0;
  int32_t drag_origin_ = 0;
  int32_t vertical_ = 0;
};

// Registers type 41.
void RegisterSliderTaskType(class qnTaskFactory& factory);
