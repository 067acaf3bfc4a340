// The scroll bar (type 40): a track with two arrow buttons and a thumb whose
// length shows the visible part (the page) of a range and whose position
// selects the first visible item. The background and the pictures of the
// arrows and of the thumb button are four layers of an image-list task; the
// thumb itself is three child planes (head, stretched body, tail) beside a
// background plane; input comes through five child buttons. Every change of
// value goes to the parent with message 25, hovering with 26.
#pragma once

#include <cstdint>

#include "graphics/image_codec_registry.h"
#include "task/image_list_messages.h"
#include "task/scroll_messages.h"
#include "task/task_base.h"

struct qnImageHandle;
struct qnSharedBufferRef;

class qnTaskCtrlScroll : public qnTaskBase {
 public:
  enum Button { kTrack, kFirstArrow, kSecondArrow, kThumb, kWholeImage, kButtonCount };
  enum Plane { kBackgroundPlane, kHeadPlane, kBodyPlane, kTailPlane, kPlaneCount };
  static constexpr int kLayerCount = 4;  // background, first arrow, second arrow, thumb button
  static constexpr int32_t kRepeatDelay = 30, kRepeatInterval = 5;

  qnTaskCtrlScroll(uint32_t frame_rate, int32_t id, const char* name);
  ~qnTaskCtrlScroll() override;

  // The children's pass, then the repeat of a held arrow.
  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  int32_t setup_result() const { return setup_result_; }
  int32_t value() const { return value_; }
  int32_t thumb_position() const { return thumb_position_; }
  int32_t thumb_length() const { return thumb_length_; }
  int32_t thumb_travel() const { return thumb_travel_; }
  int32_t track_length() const { return track_length_; }
  int32_t button(Button which) const { return buttons_[which]; }
  int32_t plane(Plane which) const { return planes_[which]; }
  bool dragging() const { return dragging_ != 0; }

 private:
  static constexpr intptr_t kMouseEventBit = 2;  // the input task's device bit for the mouse
  bool Vertical() const { return setup_.orientation == kScrollVertical; }
  bool Horizontal() const { return setup_.orientation == kScrollHorizontal; }
  void Setup(const qnScrollSetup* block);
  void ReleaseResources();
  void DeleteChildren();
  void PlacePlane(Plane which, const qnImageFrameInfo& frame, int32_t width, int32_t height, int32_t layer_dx,
                  int32_t layer_dy, float depth);
  void SetRange(const int32_t* block);
  int64_t Span() const;  // the values the thumb can select: |maximum - minimum| - page
  int64_t Highest() const { return int64_t{maximum_} - page_; }
  int32_t PosToValue() const;
  void ValueToPos();
  void Layout(bool move_button);
  void MoveThumbButton(bool withdraw);
  bool SetButtonFrame(int which, int32_t state);
  bool ClickBeforeThumb();
  // The value moved by delta within 0 .. maximum - page; the thumb follows
  // and the parent hears of it (also of an unchanged value when asked).
  // False when the value stayed.
  bool Step(int64_t delta, bool notify_unchanged = false);
  int Which(int32_t button) const;
  bool TakesEvent(int32_t sender, int which, int32_t button);
  void Press(int32_t sender, int32_t button, intptr_t p2);
  void Release(int32_t sender, int32_t button, intptr_t p2);
  void Drag(const int32_t* point);
  void ToPlane(Plane which, qnTaskMessageType type, intptr_t p1, const void* block, intptr_t pass_on);

  qnScrollSetup setup_{};
  qnSharedBufferRef* file_ = nullptr;
  qnImageHandle* images_[kLayerCount] = {};
  int32_t buttons_[kButtonCount] = {-1, -1, -1, -1, -1};
  qnImageListLayerBlock layers_[kLayerCount] = {};
  bool layer_added_[kLayerCount] = {};
  int32_t planes_[kPlaneCount] = {-1, -1, -1, -1};
  int32_t setup_result_ = 0;
  int32_t body_start_ = 0;
  int32_t thumb_travel_ = 0;
  int32_t track_length_ = 0;
  int32_t thumb_length_ = 0;
  int32_t head_offset_ = 0;
  int32_t tail_offset_ = 0;
  int32_t minimum_ = 0, maximum_ = 0, page_ = 0;
  int32_t value_ = 0;
  int32_t thumb_position_ = 0;
  int32_t dragging_ = 0;
  int32_t repeat_direction_ = -1;          // -1 none, 1 back, 2 forward
  qnImageFrameInfo thumb_frames_[3] = {};  // head, body, tail
  bool thumb_frame_present_[3] = {};
  int32_t next_repeat_ = 0;
  int32_t grab_x_ = 0, grab_y_ = 0;
  int32_t drag_origin_ = 0;
};

// Registers type 40.
void RegisterScrollTaskType(class qnTaskFactory& factory);
