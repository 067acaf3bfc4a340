// The button task (type 6): the engine's clickable area. It registers a
// rectangle with the input task, receives its input messages 4 to 7 and turns
// them into notifications for the task that registered it (its owner): 8
// press, 9 release, 5 drag and 57 pointer entered or left. The owner says
// through message 81, while it handles the notification, whether it took the
// event; that answer goes back to the input task.
#pragma once

#include <cstdint>

#include "task/button_messages.h"
#include "task/task_base.h"

class qnScreen;

class qnTaskButton : public qnTaskBase {
 public:
  qnTaskButton(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen);
  ~qnTaskButton() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  int32_t notify_target() const { return notify_target_; }
  int32_t user_value() const { return user_value_; }
  int32_t take_result() const { return take_result_; }
  const int32_t* hit_rect() const { return rect_; }

 protected:
  // The parent plane's visibility, read from the parent's entry in the
  // screen's plane list. False when the parent has no entry there.
  bool ParentVisibility(int32_t* visible) const;
  qnScreen* screen() const { return screen_; }

  // The registration state and the input-task side, shared with the plane
  // task that derives from the button.
  bool registered() const { return notify_target_ != -1; }
  // Asks the root for the input task's id each time (it may change).
  intptr_t ToInput(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out = nullptr);
  void Unregister(intptr_t p3);
  void FollowParent(intptr_t p3);

 private:
  qnScreen* screen_;

 protected:
  int32_t notify_target_ = -1;
  int32_t reserved_ = 0;
  int32_t user_value_ = 0;
  int32_t take_result_ = 0;
  int32_t rect_[4] = {};
  int32_t visibility_request_ = 1;
  int32_t attached_ = 0;
  float offset_[3] = {};
};

// Registers type 6.
void RegisterButtonTaskType(class qnTaskFactory& factory);
