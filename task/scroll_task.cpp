/*
 * Runs a scroll bar that is drawn by layers and planes and fed by child buttons. Setup builds
 * these from a picture and measures the track; SetRange must follow it, because it turns the page
 * into a thumb length along that track. Value and thumb position describe one state: Step and the
 * value message start from the value and derive the position, while Drag and Release start from
 * the position and derive the value. Layout then carries the position to the planes and, outside a
 * drag, to the thumb's input rectangle. Update repeats the step of an arrow that is held down.
 */
#include "task/scroll_task.h"

#include <cstdlib>
#include <cstring>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/image_hg2.h"
#include "graphics/image_hg3.h"
#include "task/button_messages.h"
#include "task/control_steps.h"
#include "task/control_task_steps.h"
#include "task/input_messages.h"
#include "task/plane_messages.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace {

constexpr intptr_t kWheelBack = 8, kWheelForward = 9;  // virtual buttons of the wheel
constexpr int32_t kScrollHoverState = 2, kScrollPressedState = 3;
// The frames of the four layers (background, first arrow, second arrow,
// thumb button) and of the thumb's head, body and tail.
constexpr uint32_t kLayerFrames[qnTaskCtrlScroll::kLayerCount] = {0, 10, 20, 100};
constexpr uint32_t kThumbFrames[3] = {1000, 1001, 1002};
enum { kThumbHead, kThumbBody, kThumbTail };
constexpr float kThumbDepthBelow = 100.0f;
// The layer values of the background plane's rectangle.
constexpr int32_t kScrollPlaneLayerA = 32, kScrollPlaneLayerB = 1;
constexpr uint32_t kScrollPlaneColour = 0xFFFFFFFFu;

// Sums and differences of int32 values are formed in 64 bits and narrowed here, so an extreme
// range ends at the limit instead of wrapping to the other sign.
int32_t SaturateToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

qnTaskCtrlScroll::qnTaskCtrlScroll(uint32_t frame_rate, int32_t id, const char* name)
    : qnTaskBase(frame_rate, id, name) {}

// The ids are reset between the two steps because ReleaseResources calls DeleteChildren, which
// would otherwise send delete messages to children that DestroyTree has already taken down.
qnTaskCtrlScroll::~qnTaskCtrlScroll() {
  // The buttons and planes are children and go with the tree; the layers and
  // the pictures are ours to give back.
  DestroyTree();
  for (int32_t& b : buttons_) b = -1;
  for (int32_t& p : planes_) p = -1;
  ReleaseResources();
}

// A plane that was not created has the id -1 and its messages are dropped here, so callers need no
// check of their own. The block travels as p2 and pass_on as p3.
void qnTaskCtrlScroll::ToPlane(Plane which, qnTaskMessageType type, intptr_t p1, const void* block, intptr_t pass_on) {
  if (planes_[which] < 0) return;
  intptr_t ignored = 0;
  Send(id(), planes_[which], type, p1, TaskParam(block), pass_on, &ignored);
}

void qnTaskCtrlScroll::DeleteChildren() {
  // A second setup makes new buttons and planes: the old ones must neither
  // stay registered with the input task nor stay on the screen.
  intptr_t ignored = 0;
  for (int32_t& b : buttons_) {
    if (b >= 0) Send(id(), b, kTaskMsgDelete, 0, 0, 0, &ignored);
    b = -1;
  }
  for (int32_t& p : planes_) {
    if (p >= 0) Send(id(), p, kTaskMsgDelete, 0, 0, 0, &ignored);
    p = -1;
  }
}

// Undoes a setup, whether complete or broken off halfway. It reads the image list and the layer
// base from setup_, so it has to run before a new block overwrites them. The flags and null
// pointers it leaves behind let it run twice in a row.
void qnTaskCtrlScroll::ReleaseResources() {
  DeleteChildren();
  qn::ReleaseControlPicture(file_);
  intptr_t ignored = 0;
  for (int i = 0; i < kLayerCount; ++i) {
    // The layer goes before its picture is released, since the layer block points into the image
    // that the handle holds.
    if (layer_added_[i]) Send(id(), setup_.image_list, kImageListMsgRemoveLayer, setup_.layer_base + i, 0, 0, &ignored);
    layer_added_[i] = false;
    layers_[i].image = nullptr;
    qnImageHandle::ReleaseIfSet(images_[i]);
    images_[i] = nullptr;
  }
  dragging_ = 0;
  repeat_direction_ = -1;
}

// Gives a plane its size and its two positions. Translation 0 is the place on the screen and
// translation 1 the place where the layers are drawn, both moved by the frame's offset: screen_x
// 100 with offset_x 5 puts the plane at 105. The rectangle goes first because that message makes
// the plane which the later ones move.
void qnTaskCtrlScroll::PlacePlane(Plane which, const qnImageFrameInfo& frame, int32_t width, int32_t height,
                                  int32_t layer_dx, int32_t layer_dy, float depth) {
  qnPlaneGeometry rect{0,
                       0,
                       0,
                       static_cast<float>(width),
                       static_cast<float>(height),
                       kScrollPlaneLayerA,
                       kScrollPlaneLayerB,
                       kScrollPlaneColour};
  ToPlane(which, kPlaneMsgImageRect, 0, &rect, 0);
  const float screen[3] = {static_cast<float>(setup_.screen_x + frame.offset_x),
                           static_cast<float>(setup_.screen_y + frame.offset_y), 0};
  ToPlane(which, kPlaneMsgTranslation, 0, screen, 0);
  const float layer[3] = {static_cast<float>(setup_.layer_x + frame.offset_x + layer_dx),
                          static_cast<float>(setup_.layer_y + frame.offset_y + layer_dy), 0};
  ToPlane(which, kPlaneMsgTranslation, 1, layer, 0);
  const float origin[3] = {0, 0, depth};
  ToPlane(which, kPlaneMsgOrigin, 0, origin, 0);
}

// Replaces whatever was set up before. setup_result_ stays 0 on each early return, so 1 means that
// the picture was read, its background frame was found and the children were made.
void qnTaskCtrlScroll::Setup(const qnScrollSetup* block) {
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
  // A frame the picture lacks leaves its layer out (and its button
  // unregistered) rather than placing from a picture that is not there. The
  // background gives every size across the bar: without it nothing is built.
  for (int i = 0; i < kLayerCount; ++i) images_[i] = CreateImageHandleFromMemory(*file_, kLayerFrames[i]);
  if (!images_[0]) {
    ReleaseResources();
    return;
  }

  const qnImage& background = *images_[0]->image;
  const int32_t w0 = background.EffectiveCanvasWidth();
  const int32_t h0 = background.EffectiveCanvasHeight();
  // Across the bar the background's size stays; along it, 0.
  const int32_t across_w = Vertical() ? w0 : 0, across_h = Vertical() ? 0 : h0;

  intptr_t ignored = 0;
  for (int i = 0; i < kLayerCount; ++i) {
    if (!images_[i]) continue;
    // The thumb button's picture is drawn beside the background, one background width to the right
    // for a vertical bar or one height down for a horizontal one. The thumb planes below get the
    // same shift in their layer position, so the two must change together.
    layers_[i] = qn::ControlLayer(images_[i]->image, setup_.layer_x + (i == 3 ? across_w : 0),
                                  setup_.layer_y + (i == 3 ? across_h : 0));
    Send(id(), setup_.image_list, kImageListMsgSetLayer, setup_.layer_base + i, TaskParam(&layers_[i]), 0, &ignored);
    // Remembered for each layer so that release and picture changes touch just those that were
    // really handed to the image list.
    layer_added_[i] = true;
  }

  for (int32_t& b : buttons_) b = qn::CreateControlChild(*this, kTaskTypeButton, "scrl btn");
  // The arrows take their input rectangles from their own frames. The priorities above layer_base
  // differ for each button (whole image 0, track 1, second arrow 2, first arrow 3, thumb 4), which
  // lets the input task rank the ones that overlap, such as the thumb on its track.
  for (int i : {1, 2}) {
    if (!images_[i]) continue;
    const qnImage& arrow = *images_[i]->image;
    const int32_t left = setup_.screen_x + static_cast<int32_t>(arrow.offset_x);
    const int32_t top = setup_.screen_y + static_cast<int32_t>(arrow.offset_y);
    qn::RegisterControlButton(*this, buttons_[i == 1 ? kFirstArrow : kSecondArrow], left, top,
                              left + static_cast<int32_t>(arrow.width), top + static_cast<int32_t>(arrow.height),
                              setup_.layer_base + (i == 1 ? 3 : 2));
  }

  for (int i = 0; i < 3; ++i) {
    thumb_frames_[i] = {};
    thumb_frame_present_[i] = QueryImageFrameInfo(&thumb_frames_[i], *file_, kThumbFrames[i]) != 0;
    if (!thumb_frame_present_[i]) thumb_frames_[i] = {};  // a missing frame adds nothing
  }
  const qnImageFrameInfo& head = thumb_frames_[kThumbHead];
  const qnImageFrameInfo& body = thumb_frames_[kThumbBody];
  const qnImageFrameInfo& tail = thumb_frames_[kThumbTail];
  const int64_t total =
      Vertical() ? int64_t{head.height} + body.height + tail.height : int64_t{head.height} + body.width + tail.width;
  const int32_t length = SaturateToInt32(total);
  // Positions along the bar are kept relative to the body frame. With the body starting at 20, a
  // head at 12 gives head_offset_ -8 and a tail at 120 gives tail_offset_ 100. The body frame is
  // as long as the track, so its length is the track length.
  body_start_ = Vertical() ? body.offset_y : body.offset_x;
  track_length_ = Vertical() ? body.height : body.width;
  head_offset_ = (Vertical() ? head.offset_y : head.offset_x) - body_start_;
  tail_offset_ = (Vertical() ? tail.offset_y : tail.offset_x) - body_start_;

  const int32_t x = setup_.screen_x + head.offset_x, y = setup_.screen_y + head.offset_y;
  // This rectangle is provisional: the first Layout(true), from a range or value message, replaces
  // it with the thumb's real place.
  qn::RegisterControlButton(*this, buttons_[kThumb], x, y, x + across_w, y + length, setup_.layer_base + 4);
  if (Vertical()) {
    qn::RegisterControlButton(*this, buttons_[kTrack], x, y, x + w0, y + length, setup_.layer_base + 1);
  } else {
    qn::RegisterControlButton(*this, buttons_[kTrack], x, y, x + length, y + h0, setup_.layer_base + 1);
  }
  // The button over the whole picture exists for hovering alone: TakesEvent refuses its presses,
  // while the hover message still passes it on to the parent. A picture that answers neither query
  // leaves this button unregistered.
  qnImageFrameInfo all{};
  if (QueryHg3UnionInfo(&all, *file_) || QueryHg2UnionInfo(&all, *file_)) {
    qn::RegisterControlButton(*this, buttons_[kWholeImage], setup_.screen_x, setup_.screen_y,
                              setup_.screen_x + all.width, setup_.screen_y + all.height, setup_.layer_base);
  }

  for (int32_t& p : planes_) p = qn::CreateControlChild(*this, kTaskTypeSimplePlane, "scrl pl");
  // An empty frame has offset 0, so the background lies exactly at the control's corner.
  PlacePlane(kBackgroundPlane, qnImageFrameInfo{}, w0, h0, 0, 0, static_cast<float>(setup_.depth));
  for (int i = 0; i < 3; ++i) {
    if (!thumb_frame_present_[i]) continue;
    PlacePlane(static_cast<Plane>(kHeadPlane + i), thumb_frames_[i], thumb_frames_[i].width, thumb_frames_[i].height,
               across_w, across_h, static_cast<float>(setup_.depth) + kThumbDepthBelow);
  }
  setup_result_ = 1;
}

// Worked out in 64 bits because the distance between two int32 values can exceed int32. For 0 to
// 100 with a page of 20 the result is 80.
int64_t qnTaskCtrlScroll::Span() const { return std::llabs(int64_t{maximum_} - minimum_) - page_; }

// Expects three values: minimum, maximum and page. The thumb takes the same share of the track as
// the page takes of the range: 0 to 100 with page 25 on a track of 200 gives length 50 and travel
// 150. Length and travel are computed nowhere else, so a new setup needs its range sent again.
void qnTaskCtrlScroll::SetRange(const int32_t* block) {
  minimum_ = block[0];
  maximum_ = block[1];
  // A negative page shows nothing of the range.
  page_ = block[2] < 0 ? 0 : block[2];
  const int64_t n = std::llabs(int64_t{maximum_} - minimum_);
  // An empty range also takes the other branch, as the page is at least 0, so the division never
  // sees n = 0.
  if (page_ < n) {
    thumb_length_ = static_cast<int32_t>(int64_t{page_} * track_length_ / n);
    thumb_travel_ = track_length_ - thumb_length_;
  } else {
    // The page shows the whole range: the thumb fills the track and has
    // nowhere to go.
    thumb_length_ = track_length_;
    thumb_travel_ = 0;
  }
  // The tail now follows the stretched body directly, in place of the offset that Setup read from
  // the picture.
  tail_offset_ = thumb_length_;
  // Without a body frame there is no length to scale by.
  if (track_length_ != 0) {
    // The body is scaled along the bar only; a length of 50 on a track of 200 gives 0.25.
    const float ratio = static_cast<float>(thumb_length_) / static_cast<float>(track_length_);
    const float scale[3] = {Vertical() ? 1.0f : ratio, Vertical() ? ratio : 1.0f, 0};
    ToPlane(kBodyPlane, kPlaneMsgScale, 0, scale, 1);
  }
  // A new range starts at its beginning, and the parent is not told of this change.
  value_ = 0;
  ValueToPos();
  Layout(true);
}

int32_t qnTaskCtrlScroll::PosToValue() const {
  return SaturateToInt32(ControlPositionToValue(thumb_position_, int64_t{track_length_} - thumb_length_, Span()));
}

// Brings the value into range and places the thumb. Both ends are pinned instead of converted, so
// rounding cannot leave the thumb short of an end: with a span of 80, a value of 90 becomes 80 and
// the thumb sits at thumb_travel_.
void qnTaskCtrlScroll::ValueToPos() {
  const int64_t n = Span();
  if (value_ <= 0) {
    value_ = 0;
    thumb_position_ = 0;
  } else if (value_ >= n) {
    value_ = SaturateToInt32(n);
    thumb_position_ = thumb_travel_;
  } else {
    thumb_position_ = SaturateToInt32(ControlValueToPositionStepped(value_, int64_t{track_length_} - thumb_length_, n));
  }
}

// Places the three thumb pieces from thumb_position_, measuring head and tail from the body. With
// screen_y 100, body offset 20 and position 30 the body is at 150; head_offset_ -8 puts the head
// at 142 and tail_offset_ 50 the tail at 200. Drag passes false because the thumb's rectangle is
// withdrawn until the release.
void qnTaskCtrlScroll::Layout(bool move_button) {
  if (!Vertical() && !Horizontal()) return;
  const qnImageFrameInfo& head = thumb_frames_[kThumbHead];
  const qnImageFrameInfo& body = thumb_frames_[kThumbBody];
  const qnImageFrameInfo& tail = thumb_frames_[kThumbTail];
  float body_at[3], head_at[3], tail_at[3];
  if (Vertical()) {
    const int32_t yb = setup_.screen_y + body.offset_y + thumb_position_;
    body_at[0] = static_cast<float>(setup_.screen_x + body.offset_x);
    body_at[1] = static_cast<float>(yb);
    head_at[0] = static_cast<float>(setup_.screen_x + head.offset_x);
    head_at[1] = static_cast<float>(yb + head_offset_);
    tail_at[0] = static_cast<float>(setup_.screen_x + tail.offset_x);
    tail_at[1] = static_cast<float>(yb + tail_offset_);
  } else {
    const int32_t xb = setup_.screen_x + body.offset_x + thumb_position_;
    body_at[0] = static_cast<float>(xb);
    body_at[1] = static_cast<float>(setup_.screen_y + body.offset_y);
    head_at[0] = static_cast<float>(xb + head_offset_);
    head_at[1] = static_cast<float>(setup_.screen_y + head.offset_y);
    tail_at[0] = static_cast<float>(xb + tail_offset_);
    tail_at[1] = static_cast<float>(setup_.screen_y + tail.offset_y);
  }
  body_at[2] = head_at[2] = tail_at[2] = 0;
  ToPlane(kBodyPlane, kPlaneMsgTranslation, 0, body_at, 1);
  ToPlane(kHeadPlane, kPlaneMsgTranslation, 0, head_at, 1);
  ToPlane(kTailPlane, kPlaneMsgTranslation, 0, tail_at, 1);
  if (move_button) MoveThumbButton(false);
}

// Sets the thumb button's rectangle from the start of the head to the end of the tail, with the
// body's size across the bar. Withdrawing sends a null rectangle instead.
void qnTaskCtrlScroll::MoveThumbButton(bool withdraw) {
  if (buttons_[kThumb] < 0) return;
  if (withdraw) {
    qn::AskInputTask(*this, kInputMsgSetReceiverRect, buttons_[kThumb], 0);
    return;
  }
  const qnImageFrameInfo& body = thumb_frames_[kThumbBody];
  const qnImageFrameInfo& tail = thumb_frames_[kThumbTail];
  int32_t rect[4] = {};
  if (Vertical()) {
    const int32_t x = setup_.screen_x + body.offset_x, y = setup_.screen_y + body.offset_y + thumb_position_;
    rect[0] = x;
    rect[1] = y + head_offset_;
    rect[2] = x + body.width;
    rect[3] = y + tail_offset_ + tail.height;
  } else if (Horizontal()) {
    const int32_t x = setup_.screen_x + body.offset_x + thumb_position_, y = setup_.screen_y + body.offset_y;
    rect[0] = x + head_offset_;
    rect[1] = y;
    rect[2] = x + tail_offset_ + tail.width;
    rect[3] = y + body.height;
  }
  qn::AskInputTask(*this, kInputMsgSetReceiverRect, buttons_[kThumb], TaskParam(rect));
}

bool qnTaskCtrlScroll::SetButtonFrame(int which, int32_t state) {
  // Only the arrows and the thumb button have pictures of their own; their
  // layer has the button's index.
  if (which != kFirstArrow && which != kSecondArrow && which != kThumb) return false;
  if (!file_ || !layer_added_[which]) return false;
  // A picture without this state keeps showing the one it has.
  qnImageHandle* fresh = CreateImageHandleFromMemory(*file_, kLayerFrames[which] + static_cast<uint32_t>(state));
  if (!fresh) return false;
  qnImageHandle::Release(images_[which]);
  images_[which] = fresh;
  // The block must point at the new image before the update goes out, since the handle of the old
  // one has been released.
  layers_[which].image = fresh->image;
  intptr_t ignored = 0;
  Send(id(), setup_.image_list, kImageListMsgUpdateLayer, setup_.layer_base + which, TaskParam(&layers_[which]), 0,
       &ignored);
  return true;
}

// Compares the pointer with the start of the thumb's body in screen coordinates. With the body at
// 150 a click at 149 pages back and one at 150 pages forward.
bool qnTaskCtrlScroll::ClickBeforeThumb() {
  int32_t x = 0, y = 0;
  qn::AskInputTask(*this, kInputMsgPointerPosition, TaskParam(&x), TaskParam(&y));
  const int64_t thumb_start = int64_t{thumb_position_} + body_start_;
  if (Vertical()) return y < thumb_start + setup_.screen_y;
  if (Horizontal()) return x < thumb_start + setup_.screen_x;
  return false;
}

bool qnTaskCtrlScroll::Step(int64_t delta, bool notify_unchanged) {
  int64_t next = int64_t{value_} + delta;
  // The upper limit is applied first, so that a page larger than the maximum, which makes
  // Highest() negative, still ends at 0. With maximum 100 and page 20, a step of 20 from 78 stops
  // at 80.
  if (next > Highest()) next = Highest();
  if (next < 0) next = 0;
  if (next == value_ && !notify_unchanged) return false;
  value_ = SaturateToInt32(next);
  ValueToPos();
  Layout(true);
  qn::NotifyControlParent(*this, kTaskMsgControlValue, value_);
  return true;
}

int qnTaskCtrlScroll::Which(int32_t button) const {
  // Buttons not yet created are stored as -1, so a negative id would match one of them.
  if (button < 0) return -1;
  for (int i = 0; i < kButtonCount; ++i)
    if (buttons_[i] == button) return i;
  return -1;
}

// Lets through mouse events from the bar's own parts. An unknown sender is not asked for its event
// bits; they stay 0 and the event is refused.
bool qnTaskCtrlScroll::TakesEvent(int32_t sender, int which, int32_t button) {
  intptr_t bits = 0;
  if (which >= 0) Send(id(), button, kButtonMsgEventBits, 0, 0, 0, &bits);
  if (!(bits & kMouseEventBit) || which < 0 || which == kWholeImage) {
    qn::RefuseButtonEvent(*this, sender);
    return false;
  }
  return true;
}

void qnTaskCtrlScroll::Press(int32_t sender, int32_t button, intptr_t p2) {
  const int which = Which(button);
  if (!TakesEvent(sender, which, button)) return;
  // The wheel moves by one value over whichever part accepts the event, without a change of
  // picture and without starting a repeat or a drag.
  if (p2 == kWheelBack || p2 == kWheelForward) {
    Step(p2 == kWheelBack ? -1 : 1);
    return;
  }
  if (p2 != 0) return;
  SetButtonFrame(which, kScrollPressedState);
  switch (which) {
    // A click on the track moves by one page, and the parent hears of it even when the value is
    // already at its end.
    case kTrack: Step(ClickBeforeThumb() ? -int64_t{page_} : int64_t{page_}, true); break;
    case kFirstArrow:
    case kSecondArrow:
      Step(which == kFirstArrow ? -1 : 1);
      repeat_direction_ = which == kFirstArrow ? 1 : 2;
      // The sum is unsigned so that a wrapping frame time stays well defined. The first repeat
      // comes later than the following ones: pressed at 100, the arrow repeats at 130, 135, 140.
      next_repeat_ = static_cast<int32_t>(static_cast<uint32_t>(frame_time()) + kRepeatDelay);
      break;
    case kThumb:
      dragging_ = 1;
      // While dragging, the thumb takes the pointer wherever it goes.
      MoveThumbButton(true);
      qn::AskInputTask(*this, kInputMsgPointerPosition, TaskParam(&grab_x_), TaskParam(&grab_y_));
      // The grab point is stored relative to the control; Drag subtracts it and the screen
      // position again to get the distance moved.
      grab_x_ -= setup_.screen_x;
      grab_y_ -= setup_.screen_y;
      drag_origin_ = thumb_position_;
      break;
    default: break;
  }
}

void qnTaskCtrlScroll::Release(int32_t sender, int32_t button, intptr_t p2) {
  const int which = Which(button);
  if (!TakesEvent(sender, which, button)) return;
  if (SetButtonFrame(which, 0)) qn::AskInputTask(*this, kInputMsgClearHover, 0, 0);
  if (p2 == 0 && which == kThumb) {
    dragging_ = 0;
    MoveThumbButton(false);
    // During a drag the thumb may stand between two values. The release takes the value of that
    // place and then snaps the thumb to the value's own position.
    value_ = PosToValue();
    ValueToPos();
    Layout(true);
  }
  // An accepted release of whichever part ends the repeat.
  repeat_direction_ = -1;
}

// Moves the thumb by the distance the pointer has come since the grab. With drag_origin_ 30,
// screen_y 100 and grab_y_ 60, a pointer at 175 gives 30 + 175 - 60 - 100 = 45. The thumb keeps
// this exact pixel, and the parent hears only of a changed value.
void qnTaskCtrlScroll::Drag(const int32_t* point) {
  if (!dragging_ || !point) return;
  int64_t position = thumb_position_;
  if (Vertical()) {
    position = int64_t{drag_origin_} + point[1] - grab_y_ - setup_.screen_y;
  } else if (Horizontal()) {
    position = int64_t{drag_origin_} + point[0] - grab_x_ - setup_.screen_x;
  }
  if (position > thumb_travel_) position = thumb_travel_;
  if (position < 0) position = 0;
  thumb_position_ = static_cast<int32_t>(position);
  const int32_t before = value_;
  value_ = PosToValue();
  Layout(false);
  if (value_ != before) qn::NotifyControlParent(*this, kTaskMsgControlValue, value_);
}

int qnTaskCtrlScroll::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!qnTaskBase::Update(frame_time, frame_arg)) return 0;  // deleted
  if (repeat_direction_ == 1 || repeat_direction_ == 2) {
    if (static_cast<uint32_t>(frame_time) >= static_cast<uint32_t>(next_repeat_)) {
      if (repeat_direction_ == 1 && value_ > 0) Step(-1);
      if (repeat_direction_ == 2 && value_ < Highest()) Step(1);
      // Counted from the time that was due, not from the present, so a late frame does not stretch
      // the rhythm. Each update makes at most one step.
      next_repeat_ = static_cast<int32_t>(static_cast<uint32_t>(next_repeat_) + kRepeatInterval);
    }
  }
  return 1;
}

intptr_t qnTaskCtrlScroll::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2,
                                         intptr_t /*p3*/, intptr_t* /*out*/) {
  switch (type) {
    case kTaskMsgReceiverDrag: Drag(TaskParamPtr<const int32_t>(p2)); return 0;
    case kTaskMsgButtonPressed: Press(sender, static_cast<int32_t>(p1), p2); return 0;
    case kTaskMsgButtonReleased: Release(sender, static_cast<int32_t>(p1), p2); return 0;
    case kPlaneMsgButtonHover: {
      const int which = Which(static_cast<int32_t>(p1));
      if (which < 0) {
        qn::RefuseButtonEvent(*this, sender);
        return 0;
      }
      SetButtonFrame(which, p2 ? kScrollHoverState : 0);
      qn::NotifyControlParent(*this, kTaskMsgControlHover, p2);
      return 0;
    }
    case kScrollMsgSetup: Setup(TaskParamPtr<const qnScrollSetup>(p2)); return 0;
    case kScrollMsgVisible:
    case kScrollMsgEnable: {
      intptr_t ignored = 0;
      if (type == kScrollMsgVisible) {
        for (int i = 0; i < kPlaneCount; ++i)
          if (planes_[i] >= 0) Send(id(), planes_[i], kPlaneMsgVisible, 0, p2, 1, &ignored);
        // The buttons are disabled just below, so the release that would end a held arrow's repeat
        // may not arrive.
        if (p2 == 0) repeat_direction_ = -1;
      }
      for (int32_t b : buttons_)
        if (b >= 0) Send(id(), b, kButtonMsgEnable, 0, p2, 0, &ignored);
      return 0;
    }
    case kScrollMsgRange:
      if (const auto* block = TaskParamPtr<const int32_t>(p2)) SetRange(block);
      return 0;
    // The value is brought into range before the parent is told, and the parent is told even if
    // nothing changed.
    case kScrollMsgValue:
      value_ = static_cast<int32_t>(p2);
      ValueToPos();
      Layout(true);
      qn::NotifyControlParent(*this, kTaskMsgControlValue, value_);
      qn::AskInputTask(*this, kInputMsgClearHover, 0, 0);
      return 0;
    default: return 1;
  }
}

namespace {

qnTaskBase* MakeScrollTask(const qnTaskCreateArgs& a) { return new qnTaskCtrlScroll(a.frame_rate, a.id, a.name); }

}  // namespace

void RegisterScrollTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeCtrlScroll, MakeScrollTask); }
