// "INPUT TASK" (type 11, the root's first fixed child): the door through
// which every other task receives input. Once per frame it reads the 64
// virtual buttons and the pointer from the window's input devices, runs key
// repeat, offers each button event to the registered receivers in priority
// order, tracks which receiver the pointer is over, reports drags, moves the
// pointer on request and hides the cursor after a while without movement.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "task/input_messages.h"
#include "task/input_receivers.h"
#include "task/task_base.h"
#include "task/task_host.h"

class qnInputDevices;
class qnInputScreen;

// Shows the name-entry dialog with `initial` and waits for the player: true
// with the text on OK, false on cancel. It must give up (false) soon after
// `cancel` becomes true. Registered by the layer that owns dialogs.
using qnNameEntryDialog = bool (*)(qnWindowHandle owner, const std::string& initial, std::string* text,
                                   const std::atomic<bool>* cancel);

namespace qn {
void SetNameEntryDialog(qnNameEntryDialog dialog);
}  // namespace qn

class qnTaskInput : public qnTaskBase {
 public:
  static constexpr int kButtons = 64;
  static constexpr uint32_t kRepeatPhase = 0x80000000u;
  static constexpr uint32_t kRepeatDelay = 30;
  static constexpr uint32_t kRepeatInterval = 5;
  static constexpr int32_t kDragThreshold = 2;
  static constexpr int kNameSize = 256;
  static constexpr int kNameEntryLimit = 16;  // characters the dialog accepts

  // `devices`, `screen` and `settings` may be null (nothing to read, 1:1
  // conversion, no auto-hide).
  qnTaskInput(uint32_t frame_rate, int32_t id, const char* name, qnInputDevices* devices, qnInputScreen* screen,
              qnTaskSettings* settings, qnWindowHandle window);
  ~qnTaskInput() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // For tests and the debug view.
  size_t receiver_count() const { return receivers_.size(); }
  int32_t receiver_id_at(size_t i) const { return receivers_.TaskIdAt(i); }
  uint64_t priority_comparisons() const { return receivers_.priority_comparisons(); }
  bool cursor_visible() const { return cursor_visible_ != 0; }
  bool name_entry_running() const;

 private:
  using Receiver = qn::InputReceiver;

  static bool RectEmpty(const int32_t r[4]) { return r[0] >= r[2] || r[1] >= r[3]; }
  static bool RectHolds(const int32_t r[4], int32_t x, int32_t y) {
    return x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
  }
  static bool MaskHolds(const Receiver& r, int32_t x, int32_t y);
  bool Hits(const Receiver& r, int32_t x, int32_t y) const;

  void Logical(int32_t* x, int32_t* y) const;
  int PollPointer(int32_t* x, int32_t* y);
  bool IsForeground() const;
  // 1 when a receiver took the event.
  int DeliverButton(int button, bool press, int32_t bits);
  // Runs the press machine of one button and state word; true ends the scan.
  bool Step(int button, int word, int32_t bits, int32_t repeat);
  void SendDrag();
  void EvaluateHover(int32_t x, int32_t y);
  void ReleaseAllHeld();
  void BroadcastCursor(int32_t shown);
  void ShowHiddenCursor(bool broadcast);
  void ReshowCursor();
  void LoadAutoHide();
  void StartNameEntry(const char* initial);
  void StopNameEntry();

  qnInputDevices* devices_;
  qnInputScreen* screen_;
  qnTaskSettings* settings_;
  qnWindowHandle window_;

  uint32_t counter_[kButtons][2] = {};
  int32_t last_bits_[kButtons][2] = {};
  int32_t last_result_[kButtons][2] = {};
  int32_t last_press_receiver_[kButtons];  // a task id, -1 for none
  int32_t button_enabled_[kButtons];
  int32_t drag_ = 0;
  int32_t pointer_x_ = 0, pointer_y_ = 0;  // client coordinates
  int32_t press_x_ = 0, press_y_ = 0;
  qn::InputReceiverList receivers_;
  int32_t last_event_bits_ = 0;

  int32_t move_start_ = 0;
  int32_t move_remaining_ = 0;
  int32_t move_x_ = 0, move_y_ = 0;

  int32_t cursor_enabled_ = 1;
  int32_t cursor_visible_ = 1;
  int32_t auto_hide_ = 0;
  int32_t auto_hide_delay_ = 0;
  int32_t idle_ = 0;
  int32_t skip_hover_ = 0;
  int32_t receivers_changed_ = 0;

  // The name entry: the thread writes text and state under the mutex.
  mutable std::mutex name_mutex_;
  std::thread name_thread_;
  std::atomic<bool> name_cancel_{false};
  char name_text_[kNameSize] = {};
  std::atomic<int32_t> name_state_{2};
};

// Registers type 11.
void RegisterInputTaskType(class qnTaskFactory& factory);
