/*
 * Keeps a receiver rectangle in the input task and relays what that task reports to the task in
 * notify_target_. Message kPlaneMsgRegisterButton fills rect_, registers the receiver and notes
 * the sender as the target; from then on presses, releases and drags are sent on, and the answer
 * the target leaves in take_result_ becomes the reply. Plane messages from the parent decide
 * whether the receiver is enabled and, while the button is attached, where it lies. A
 * notify_target_ of -1 means not registered, and several messages do nothing in that state.
 */
#include "task/button_task.h"

#include <cmath>
#include <cstring>

#include "graphics/screen.h"
#include "task/button_messages.h"
#include "task/input_messages.h"
#include "task/input_task.h"
#include "task/plane_messages.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

qnTaskButton::qnTaskButton(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen)
    : qnTaskBase(frame_rate, id, name), screen_(screen) {}

qnTaskButton::~qnTaskButton() {
  // The handler must still be reachable for the final delete request.
  DestroyTree();
  if (registered()) Unregister(1);
}

bool qnTaskButton::ParentVisibility(int32_t* visible) const {
  if (!parent() || !screen_) return false;
  int v = 0;
  if (!screen_->GetPlaneVisible(static_cast<uint32_t>(parent()->id()), &v)) return false;
  *visible = v;
  return true;
}

intptr_t qnTaskButton::ToInput(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out) {
  // Stands in for out when the caller does not want the reply.
  intptr_t scratch = 0;
  return SendToInputTask(type, p1, p2, p3, out ? out : &scratch);
}

// Does not look at registered() itself; the callers do. Setting the target to -1 is what lets a
// later registration be accepted.
void qnTaskButton::Unregister(intptr_t p3) {
  ToInput(kInputMsgUnregisterReceiver, 0, id(), p3);
  notify_target_ = -1;
  take_result_ = 1;
}

// Moves the rectangle to the parent's origin plus its translation plus offset_, keeping its size,
// and tells the input task. An origin of 100, a translation of 20.5 and an offset of 5 give a left
// edge of 125, and a button 40 wide then ends at 165.
void qnTaskButton::FollowParent(intptr_t p3) {
  qnTaskBase* parent_task = parent();
  if (!parent_task) return;
  float translation[3] = {};
  float origin[3] = {};
  intptr_t ignored = 0;
  Send(id(), parent_task->id(), kPlaneMsgGetTranslation, 0, TaskParam(translation), 0, &ignored);
  Send(id(), parent_task->id(), kPlaneMsgGetOrigin, 0, TaskParam(origin), 0, &ignored);
  // The size must be taken before the left and top edges are overwritten below.
  const int32_t width = rect_[2] - rect_[0];
  const int32_t height = rect_[3] - rect_[1];
  // Converting a float outside the int32_t range is undefined behaviour, so such values,
  // infinities and NaN become 0.
  auto to_int = [](float v) -> int32_t {
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f) return 0;
    return static_cast<int32_t>(std::trunc(v));
  };
  rect_[0] = to_int(origin[0] + translation[0] + offset_[0]);
  rect_[1] = to_int(origin[1] + translation[1] + offset_[1]);
  // Added in 64 bits, because an edge near the int32_t limit plus the width could overflow.
  rect_[2] = static_cast<int32_t>(int64_t{rect_[0]} + width);
  rect_[3] = static_cast<int32_t>(int64_t{rect_[1]} + height);
  ToInput(kInputMsgSetReceiverRect, id(), TaskParam(rect_), p3);
}

int qnTaskButton::Update(int32_t frame_time, uint32_t frame_arg) {
  // Clears an answer left from before; otherwise it would be returned for the next event whose
  // target says nothing.
  take_result_ = 0;
  return qnTaskBase::Update(frame_time, frame_arg) ? 1 : 0;
}

intptr_t qnTaskButton::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                     intptr_t* out) {
  switch (type) {
    case kTaskMsgDelete:
      if (registered()) Unregister(p3);
      return 1;
    case kTaskMsgReceiverButton: {
      intptr_t ignored = 0;
      // The target answers with kButtonMsgTakeResult while this Send runs, so take_result_ may
      // only be read afterwards. It is then cleared so that one answer does not serve two events.
      Send(id(), notify_target_, p2 ? kTaskMsgButtonPressed : kTaskMsgButtonReleased, id(), p1, 0, &ignored);
      *out = take_result_;
      take_result_ = 0;
      return 0;
    }
    case kTaskMsgReceiverDrag: {
      intptr_t ignored = 0;
      Send(id(), notify_target_, kTaskMsgReceiverDrag, p1, p2, 0, &ignored);
      *out = take_result_;
      take_result_ = 0;
      return 0;
    }
    case kTaskMsgReceiverEnter:
    case kTaskMsgReceiverLeave: {
      intptr_t ignored = 0;
      Send(id(), notify_target_, kPlaneMsgButtonHover, id(), type == kTaskMsgReceiverEnter ? 1 : 0, 0, &ignored);
      return 0;
    }
    case kPlaneMsgVisible:
      if (!registered()) return 0;
      // The request is remembered even when the parent is hidden. While attached, the receiver is
      // enabled only if both the request and the parent say visible: a request of 1 under a hidden
      // parent sends 0 now, and kPlaneMsgParentVisible later combines the kept request with the
      // parent's new state.
      visibility_request_ = static_cast<int32_t>(p2);
      if (attached_) {
        int32_t v = 0;
        if (!ParentVisibility(&v)) return 0;
        ToInput(kInputMsgEnableReceiver, id(), visibility_request_ ? v : 0, p3);
        if (v == 0) ToInput(kInputMsgSetHover, id(), 0, p3);
      } else {
        ToInput(kInputMsgEnableReceiver, id(), visibility_request_, p3);
        if (visibility_request_ == 0) ToInput(kInputMsgSetHover, id(), 0, p3);
      }
      return 0;
    case kPlaneMsgParentVisible: ToInput(kInputMsgEnableReceiver, id(), visibility_request_ ? p2 : 0, p3); return 0;
    case kPlaneMsgParentOrigin:
    case kPlaneMsgParentTranslation:
      if (attached_) FollowParent(p3);
      return 0;
    case kPlaneMsgAttach:
      // A null p2 keeps the former offset, and the button is attached all the same.
      if (const auto* offset = TaskParamPtr<const float>(p2)) std::memcpy(offset_, offset, sizeof offset_);
      attached_ = 1;
      FollowParent(p3);
      return 0;
    case kPlaneMsgDetach: attached_ = 0; return 0;
    case kPlaneMsgRegisterButton: {
      *out = 0;
      const auto* block = TaskParamPtr<const qnButtonRegistration>(p2);
      // A button that already has a target refuses a second registration, leaving 0 in *out; it
      // must be unregistered first.
      if (registered() || !block) return 0;
      std::memcpy(rect_, block->rect, sizeof rect_);
      qnInputReceiverRecord record{id(), block->priority, 7, {rect_[0], rect_[1], rect_[2], rect_[3]}, 0};
      ToInput(kInputMsgRegisterReceiver, block->priority, TaskParam(&record), p3);
      // Whoever sends the registration is notified from now on, until kButtonMsgNotifyTarget names
      // another task.
      notify_target_ = sender;
      reserved_ = 0;
      user_value_ = block->user_value;
      take_result_ = 1;
      *out = 1;
      return 0;
    }
    case kPlaneMsgUnregisterButton:
      if (registered()) Unregister(p3);
      return 0;
    case kButtonMsgEnable:
      if (!registered()) return 0;
      ToInput(kInputMsgEnableReceiver, id(), p2, p3);
      if (p2 == 0) ToInput(kInputMsgSetHover, id(), 0, p3);
      return 0;
    case kButtonMsgHover:
      if (registered()) ToInput(kInputMsgSetHover, id(), p2, p3);
      return 0;
    case kButtonMsgTakeResult: take_result_ = static_cast<int32_t>(p2); return 0;
    case kButtonMsgEventBits: {
      intptr_t bits = 0;
      ToInput(kInputMsgLastEventBits, 0, 0, p3, &bits);
      *out = bits;
      return 0;
    }
    case kButtonMsgNotifyTarget: notify_target_ = static_cast<int32_t>(p2); return 0;
    case kButtonMsgHitMask: ToInput(kInputMsgHitMask, id(), p2, p3); return 0;
    default: return 1;
  }
}

namespace {

qnTaskBase* MakeButtonTask(const qnTaskCreateArgs& a) { return new qnTaskButton(a.frame_rate, a.id, a.name, a.screen); }

}  // namespace

void RegisterButtonTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeButton, MakeButtonTask); }
