/*
 * Turns the polled pointer and virtual buttons into messages for the registered receivers. Once
 * per frame Update moves or polls the pointer, settles hover and the idle cursor, runs the enabled
 * buttons through Step, sends drags and latches the device state for the next frame. A receiver
 * that answers 0 takes a button or drag message and ends its walk; since handlers may change the
 * list, those walks go over copied ids. Positions are kept in client coordinates and converted
 * when used. The name dialog runs on its own thread and shares its text under name_mutex_.
 */
#include "task/input_task.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/app_window.h"
#include "core/input_devices.h"
#include "platform/ui/window.h"
#include "task/input_messages.h"
#include "task/input_screen.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace {

std::atomic<qnNameEntryDialog> g_name_entry_dialog{nullptr};

// Message numbers of the input protocol.

int32_t Low16(intptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
// The cast to int16_t brings the sign back: 0xFFFF0005 gives 5 for the low word and -1 for the
// high word.
int32_t High16(intptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

}  // namespace

void qn::SetNameEntryDialog(qnNameEntryDialog dialog) { g_name_entry_dialog.store(dialog); }

qnTaskInput::qnTaskInput(uint32_t frame_rate, int32_t id, const char* name, qnInputDevices* devices,
                         qnInputScreen* screen, qnTaskSettings* settings, qnWindowHandle window)
    : qnTaskBase(frame_rate, id, name), devices_(devices), screen_(screen), settings_(settings), window_(window) {
  std::fill(std::begin(last_press_receiver_), std::end(last_press_receiver_), -1);
  std::fill(std::begin(button_enabled_), std::end(button_enabled_), 1);
  if (screen_) cursor_enabled_ = screen_->CursorState();
  LoadAutoHide();
}

qnTaskInput::~qnTaskInput() {
  // The dialog's thread writes into this task: it ends before the task does.
  StopNameEntry();
}

// ---------------------------------------------------------------------------
// Receivers

bool qnTaskInput::MaskHolds(const Receiver& r, int32_t x, int32_t y) {
  // The mask's size comes from a picture, not from the rectangle: a point
  // beyond it is clear rather than a read past the mask.
  if (x < 0 || y < 0 || x >= r.mask_width || y >= r.mask_height) return false;
  // A mask 10 wide has rows of (10 + 7) / 8 = 2 bytes; x = 9 is bit 1 of the second byte.
  const size_t row = (static_cast<size_t>(r.mask_width) + 7) / 8;
  return (r.mask[static_cast<size_t>(y) * row + static_cast<size_t>(x) / 8] >> (x % 8)) & 1;
}

// An empty rectangle lets every point through, but its left and top still place the mask. With
// left 100 and top 50, the point 103, 52 tests the mask at 3, 2.
bool qnTaskInput::Hits(const Receiver& r, int32_t x, int32_t y) const {
  if (!RectEmpty(r.rect) && !RectHolds(r.rect, x, y)) return false;
  if (!r.mask.empty()) return MaskHolds(r, x - r.rect[0], y - r.rect[1]);
  return true;
}

// ---------------------------------------------------------------------------
// Pointer and cursor

void qnTaskInput::Logical(int32_t* x, int32_t* y) const {
  if (screen_) screen_->ClientToLogical(x, y);
}

int qnTaskInput::PollPointer(int32_t* x, int32_t* y) {
  if (!devices_) return 0;
  return devices_->QueryCursor(x, y);
}

bool qnTaskInput::IsForeground() const {
  return devices_ && devices_->window() && pf::GetForegroundWindow() == devices_->window();
}

void qnTaskInput::BroadcastCursor(int32_t shown) {
  qnTaskMessage inner{0, id(), kTaskMsgScriptEvent, 0, shown, 0};
  intptr_t ignored = 0;
  Send(id(), 0, kTaskMsgBroadcast, 0, TaskParam(&inner), 0, &ignored);
}

// Undoes the idle hide and nothing else: cursor_visible_ belongs to that hide, while
// cursor_enabled_ follows the cursor state of the screen, and a cursor switched off there stays
// off.
void qnTaskInput::ShowHiddenCursor(bool broadcast) {
  if (cursor_visible_ || !auto_hide_ || !cursor_enabled_) return;
  cursor_visible_ = 1;
  if (screen_) screen_->SetCursor(1);
  if (broadcast) BroadcastCursor(1);
}

void qnTaskInput::ReshowCursor() {
  if (!cursor_enabled_) return;
  // Without the idle hide nothing else shows the cursor again: a settings
  // re-application that leaves the engine's own cursor at shape 0, or an idle
  // hide that is switched off while it holds, would leave the player with no
  // pointer at all. The scripts hear of it when it was hidden.
  const bool was_hidden = cursor_visible_ == 0;
  cursor_visible_ = 1;
  if (screen_) screen_->SetCursor(1);
  if (auto_hide_ || was_hidden) BroadcastCursor(1);
}

void qnTaskInput::LoadAutoHide() {
  if (!settings_) return;
  auto_hide_ = settings_->AutoHideCursor() ? 1 : 0;
  // idle_ grows by one per update, so the delay is kept as a count of updates: 5 seconds give 300.
  // The product is made in 64 bits and clamped because a large setting would overflow 32.
  const int64_t frames = int64_t{settings_->AutoHideSeconds()} * 60;
  auto_hide_delay_ = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Delivery

int qnTaskInput::DeliverButton(int button, bool press, int32_t bits) {
  // During a drag the repeats of a held button are dropped. Step clears drag_ before it delivers a
  // release or a new press, so those still go out.
  if (drag_) return 0;
  int32_t x = pointer_x_, y = pointer_y_;
  Logical(&x, &y);
  // Set before the sends so that a receiver can ask for it with 119 while it handles the event.
  last_event_bits_ = bits;
  // A receiver may unregister (or register others) while it handles the
  // message: walk a snapshot of ids and look each one up again.
  for (int32_t rid : receivers_.TaskIds()) {
    Receiver* r = receivers_.Find(rid);
    if (!r || !r->enabled) continue;
    if (press) {
      if (!(r->device_mask & bits)) continue;
      // The position counts only when the mouse bit is set; other presses go by device mask and
      // order alone.
      if ((bits & kDeviceMouse) && !Hits(*r, x, y)) continue;
      // Noted before the send, so that a receiver which unregisters in its handler has the note
      // wiped by 111. Each receiver asked overwrites it, which leaves the release to the last one
      // asked.
      last_press_receiver_[button] = rid;
    } else {
      // The release goes to that receiver wherever the pointer is by now, with no test of device
      // mask or rectangle.
      if (last_press_receiver_[button] != rid) continue;
      last_press_receiver_[button] = -1;
    }
    intptr_t out = 1;
    Send(id(), rid, kTaskMsgReceiverButton, button, press ? 1 : 0, 0, &out);
    if (out == 0) return 1;
  }
  return 0;
}

// Advances one button in one state word and returns true when the remaining buttons are to wait
// this frame. counter is 0 when up, 1 on the press, then counts the calls; after the delay it
// holds kRepeatPhase plus the calls since the last repeat.
bool qnTaskInput::Step(int button, int word, int32_t bits, int32_t repeat) {
  uint32_t& counter = counter_[button][word];
  int32_t& last_bits = last_bits_[button][word];
  int32_t& last_result = last_result_[button][word];
  // A changed set of bits starts a new press with no release between: with the keyboard (1) held,
  // adding the mouse (2) gives 3 and sets counter to 1.
  if (bits != 0 && bits != last_bits) {
    last_bits = bits;
    counter = 1;
  } else if (bits != 0) {
    // Held: count, but never run into the repeat phase's bit by counting.
    if ((counter & ~kRepeatPhase) < 0x7FFFFFFFu) ++counter;
  } else if (counter != 0) {
    counter = 0;
    drag_ = 0;
    last_result = DeliverButton(button, false, last_bits);
    last_bits = 0;
    if (last_result) return true;
  }
  if (counter == 1) {
    PollPointer(&press_x_, &press_y_);
    drag_ = 0;
    last_result = DeliverButton(button, true, bits);
    return last_result != 0;
  }
  // Tested at this one count: if repeat is off now, switching it on later starts no repeats in the
  // same hold.
  if (counter == kRepeatDelay && repeat) {
    counter = kRepeatPhase;
    last_result = DeliverButton(button, true, bits);
    return last_result != 0;
  }
  if (counter & kRepeatPhase) {
    if ((counter & ~kRepeatPhase) >= kRepeatInterval) {
      counter = kRepeatPhase;
      last_result = DeliverButton(button, true, bits);
      return last_result != 0;
    }
    return false;
  }
  // A held press that was taken keeps lower-numbered buttons in front.
  return counter != 0 && last_result != 0;
}

// Receivers are chosen by where this step of the drag began, and the hit mask is not asked. Update
// moves the start along after each step, so a receiver gets the step that leaves its rectangle but
// not those that begin outside.
void qnTaskInput::SendDrag() {
  int32_t from[2] = {press_x_, press_y_};
  int32_t to[2] = {pointer_x_, pointer_y_};
  Logical(&from[0], &from[1]);
  Logical(&to[0], &to[1]);
  for (int32_t rid : receivers_.TaskIds()) {
    Receiver* r = receivers_.Find(rid);
    if (!r || !r->enabled || !(r->device_mask & kDeviceMouse)) continue;
    if (!RectEmpty(r->rect) && !RectHolds(r->rect, from[0], from[1])) continue;
    intptr_t out = 1;
    Send(id(), rid, kTaskMsgReceiverDrag, TaskParam(from), TaskParam(to), 0, &out);
    if (out == 0) return;
  }
}

// The list walks just find the hit and change flags, since a visit must not alter the list; the
// messages follow. Leaves go out before the enter, and the hit is looked up again because a leave
// handler may have removed it.
void qnTaskInput::EvaluateHover(int32_t cx, int32_t cy) {
  int32_t x = cx, y = cy;
  Logical(&x, &y);
  int32_t hit = -1;
  receivers_.ForEach([&](const Receiver& r) {
    if (hit == -1 && r.enabled && Hits(r, x, y)) hit = r.task_id;
  });
  std::vector<int32_t> leaving;
  receivers_.ForEach([&](Receiver& r) {
    if (r.enabled && r.hover && r.task_id != hit) {
      r.hover = 0;
      leaving.push_back(r.task_id);
    }
  });
  for (int32_t rid : leaving) {
    intptr_t ignored = 0;
    Send(id(), rid, kTaskMsgReceiverLeave, x, y, 0, &ignored);
  }
  if (Receiver* r = hit >= 0 ? receivers_.Find(hit) : nullptr) {
    if (!r->hover) {
      r->hover = 1;
      intptr_t ignored = 0;
      Send(id(), hit, kTaskMsgReceiverEnter, x, y, 0, &ignored);
    }
  }
}

void qnTaskInput::ReleaseAllHeld() {
  for (int word = 0; word < 2; ++word) {
    for (int b = 0; b < kButtons; ++b) {
      if (!button_enabled_[b] || counter_[b][word] == 0) continue;
      // Clearing the counter keeps Step from sending a second release when it next sees the button
      // up.
      counter_[b][word] = 0;
      last_result_[b][word] = DeliverButton(b, false, last_bits_[b][word]);
      last_bits_[b][word] = 0;
    }
  }
  drag_ = 0;
  if (devices_) devices_->ResetState();
}

// ---------------------------------------------------------------------------
// The frame

int qnTaskInput::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  if (!devices_) return 1;

  int32_t x = 0, y = 0;
  const int inside = PollPointer(&x, &y);
  if (move_remaining_ > 0) {
    // Each step covers an equal share of what is left: from 100 to 200 with 4 remaining goes to
    // 125. With 1 remaining the division is exact, so the last step lands on the target.
    const int32_t nx = x + (move_x_ - x) / move_remaining_;
    const int32_t ny = y + (move_y_ - y) / move_remaining_;
    devices_->SetClientCursorPos(nx, ny);
    x = nx;
    y = ny;
    if (move_remaining_ > 1) {
      move_remaining_ -= frame_time - move_start_;
      if (move_remaining_ <= 0) move_remaining_ = 1;
    } else {
      move_remaining_ = 0;
    }
    EvaluateHover(x, y);
    idle_ = 0;
    ShowHiddenCursor(true);
  } else {
    const bool moved = x != pointer_x_ || y != pointer_y_;
    if (moved || receivers_changed_) {
      if (!skip_hover_) EvaluateHover(x, y);
    }
    if (moved && !skip_hover_) {
      idle_ = 0;
      ShowHiddenCursor(true);
    } else if (!moved && inside && IsForeground()) {
      if (idle_ < INT32_MAX) ++idle_;
      // Counted only while the pointer rests inside the foreground window; a delay of 0 hides the
      // cursor at the first such update.
      if (auto_hide_ && cursor_enabled_ && cursor_visible_ && idle_ >= auto_hide_delay_) {
        cursor_visible_ = 0;
        if (screen_) screen_->SetCursor(0);
        BroadcastCursor(0);
      }
    } else if (!inside && !skip_hover_) {
      idle_ = 0;
      ShowHiddenCursor(false);
    }
    skip_hover_ = 0;
  }
  // Stored before the buttons run, because DeliverButton and SendDrag read the position from here.
  pointer_x_ = x;
  pointer_y_ = y;

  bool ended = false;
  // The first state word goes through the buttons before the second, and a taken event ends both
  // loops. A button not reached keeps its counter, so its release is still noticed in a later
  // frame.
  for (int word = 0; word < 2 && !ended; ++word) {
    for (int b = 0; b < kButtons && !ended; ++b) {
      if (!button_enabled_[b]) continue;
      int32_t bits = 0, repeat = 0;
      {
        // The lock covers reading the states and is gone before Step sends messages.
        std::lock_guard<std::recursive_mutex> hold(devices_->lock());
        const qnVirtualButton* v = devices_->Latched(b);
        bits = word == 0 ? v->state_a : v->state_b;
        repeat = devices_->Current(b)->repeat;
      }
      ended = Step(b, word, bits, repeat);
    }
  }

  // Once begun, a drag reports every movement, each end point being the start of the next step. To
  // begin, the pointer must get kDragThreshold away from the press on one axis.
  if (drag_) {
    if (pointer_x_ != press_x_ || pointer_y_ != press_y_) {
      SendDrag();
      press_x_ = pointer_x_;
      press_y_ = pointer_y_;
    }
  } else if (std::abs(int64_t{pointer_x_} - press_x_) >= kDragThreshold ||
             std::abs(int64_t{pointer_y_} - press_y_) >= kDragThreshold) {
    // Only while a button is held does a movement count as a drag.
    bool held = false;
    for (int b = 0; b < kButtons && !held; ++b) held = counter_[b][0] || counter_[b][1];
    if (held) {
      drag_ = 1;
      SendDrag();
      press_x_ = pointer_x_;
      press_y_ = pointer_y_;
    }
  }

  // The buttons above used the previous latch; this one serves the next update. ReleaseWheel comes
  // after it, so what that call changes is not in the state just latched.
  devices_->LatchCurrent();
  devices_->ReleaseWheel();
  receivers_changed_ = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Name entry

bool qnTaskInput::name_entry_running() const { return name_state_.load() == 0; }

void qnTaskInput::StartNameEntry(const char* initial) {
  // One dialog at a time: a second request while one is open is ignored.
  if (name_state_.load() == 0) return;
  // The last dialog has ended, but its thread may still be joinable, and assigning to a joinable
  // std::thread ends the program.
  StopNameEntry();
  std::string text;
  if (initial) text.assign(initial, strnlen(initial, kNameSize - 1));
  {
    std::lock_guard<std::mutex> hold(name_mutex_);
    std::memcpy(name_text_, text.data(), text.size());
    name_text_[text.size()] = 0;
  }
  name_cancel_.store(false);
  // Stored before the thread starts; later it could overwrite the result of a dialog that ended at
  // once.
  name_state_.store(0);
  qnNameEntryDialog dialog = g_name_entry_dialog.load();
  qnWindowHandle owner = window_;
  name_thread_ = std::thread([this, dialog, owner, text] {
    std::string result;
    const bool ok = dialog && dialog(owner, text, &result, &name_cancel_);
    if (ok) {
      std::lock_guard<std::mutex> hold(name_mutex_);
      const size_t n = std::min(result.size(), static_cast<size_t>(kNameSize - 1));
      std::memcpy(name_text_, result.data(), n);
      name_text_[n] = 0;
    }
    // Stored last, so that whoever sees a nonzero state finds the text complete.
    name_state_.store(ok ? 1 : 2);
  });
}

// Blocks until the dialog function returns, so that function has to watch the cancel flag.
void qnTaskInput::StopNameEntry() {
  name_cancel_.store(true);
  if (name_thread_.joinable()) name_thread_.join();
}

// ---------------------------------------------------------------------------
// Messages

intptr_t qnTaskInput::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                    intptr_t* out) {
  (void)sender;
  (void)p3;
  const int32_t target = static_cast<int32_t>(p1);
  switch (type) {
    case kTaskMsgDelete:
      // The idle hide may be in force, and this task cannot undo it once it is gone.
      if (screen_) screen_->SetCursor(1);
      return 0;
    case kTaskMsgSettingsChanged:
      LoadAutoHide();
      ReshowCursor();
      return 0;
    case kInputMsgDevicesAddress:
      if (auto* word = TaskParamPtr<intptr_t>(p2)) *word = TaskParam(devices_);
      return 0;
    case kInputMsgPointerPosition: {
      int32_t x = pointer_x_, y = pointer_y_;
      Logical(&x, &y);
      if (auto* px = TaskParamPtr<int32_t>(p1)) *px = x;
      if (auto* py = TaskParamPtr<int32_t>(p2)) *py = y;
      return 0;
    }
    case kInputMsgRegisterReceiver: {
      const auto* rec = TaskParamPtr<const qnInputReceiverRecord>(p2);
      if (!rec) return 0;
      Receiver r;
      r.task_id = rec->task_id;
      r.priority = static_cast<int32_t>(p1);
      r.device_mask = rec->device_mask;
      std::memcpy(r.rect, rec->rect, sizeof r.rect);
      receivers_.Insert(std::move(r));
      receivers_changed_ = 1;
      return 0;
    }
    case kInputMsgUnregisterReceiver: {
      const int32_t rid = static_cast<int32_t>(p2);
      receivers_.Erase(rid);
      // Without this a task registered again under the same id could get the release of a press it
      // did not see.
      for (int32_t& last : last_press_receiver_) {
        if (last == rid) last = -1;
      }
      receivers_changed_ = 1;
      return 0;
    }
    case kInputMsgReceiverPriority: receivers_.SetPriority(target, static_cast<int32_t>(p2)); return 0;
    case kInputMsgSetReceiverRect:
      if (Receiver* r = receivers_.Find(target)) {
        if (const auto* rect = TaskParamPtr<const int32_t>(p2)) {
          std::memcpy(r->rect, rect, sizeof r->rect);
        } else {
          std::memset(r->rect, 0, sizeof r->rect);
        }
      }
      receivers_changed_ = 1;
      return 0;
    case kInputMsgGetReceiverRect:
      if (Receiver* r = receivers_.Find(target)) {
        if (auto* rect = TaskParamPtr<int32_t>(p2)) std::memcpy(rect, r->rect, sizeof r->rect);
      }
      return 0;
    case kInputMsgDeviceMask:
      if (Receiver* r = receivers_.Find(target)) r->device_mask = static_cast<int32_t>(p2);
      return 0;
    case kInputMsgSetHover:
      if (Receiver* r = receivers_.Find(target)) {
        r->hover = p2 ? 1 : 0;
        if (p2) {
          receivers_.ForEach([&](Receiver& other) {
            if (other.task_id != target) other.hover = 0;
          });
        }
      }
      return 0;
    case kInputMsgGetHover:
      if (Receiver* r = receivers_.Find(target)) *out = r->hover;
      return 0;
    case kInputMsgEnableReceiver:
      if (Receiver* r = receivers_.Find(target)) r->enabled = p2 ? 1 : 0;
      receivers_changed_ = 1;
      return 0;
    case kInputMsgLastEventBits: *out = last_event_bits_; return 0;
    case kInputMsgAutoMovePointer:
      if (!settings_ || !settings_->AutoPointerMove()) return 0;
      [[fallthrough]];
    case kInputMsgMovePointer: {
      int32_t x = Low16(p2), y = High16(p2);
      // A target with no client point is dropped before anything is released or changed.
      if (screen_ && !screen_->LogicalToClient(&x, &y)) return 0;
      ReleaseAllHeld();
      move_start_ = frame_time();
      move_remaining_ = p1 > 0 ? static_cast<int32_t>(std::min<intptr_t>(p1, INT32_MAX)) : 1;
      move_x_ = x;
      move_y_ = y;
      return 0;
    }
    case kInputMsgNameEntryStart: StartNameEntry(TaskParamPtr<const char>(p2)); return 0;
    case kInputMsgNameEntryState: *out = name_state_.load(); return 0;
    case kInputMsgNameEntryText:
      // Nothing while the dialog is still open: the thread may be writing.
      if (char* buffer = TaskParamPtr<char>(p2); buffer && name_state_.load() != 0) {
        std::lock_guard<std::mutex> hold(name_mutex_);
        std::memcpy(buffer, name_text_, strlen(name_text_) + 1);
      }
      return 0;
    case kInputMsgCursorAutoHide: {
      auto_hide_ = p1 ? 1 : 0;
      // p2 is in sixtieths of a second: 120 at a frame rate of 30 gives 60 updates.
      const int64_t frames = static_cast<int64_t>(p2) * frame_rate() / 60;
      auto_hide_delay_ = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, INT32_MAX));
      ReshowCursor();
      return 0;
    }
    case kInputMsgInputSwitch: return 0;
    case kInputMsgButtonState:
      *out = 0;
      if (devices_ && p1 >= 0 && p1 < kButtons) {
        std::lock_guard<std::recursive_mutex> hold(devices_->lock());
        const qnVirtualButton* v = devices_->Latched(static_cast<int>(p1));
        *out = v->state_a | v->state_b;
      }
      return 0;
    case kInputMsgClearHover:
      receivers_.ForEach([](Receiver& r) { r.hover = 0; });
      // This position makes the next update see a movement; skip_hover_ keeps that one from
      // sending enters or ending the idle count. Hover returns with the next movement or change of
      // receivers.
      pointer_x_ = pointer_y_ = -1;
      skip_hover_ = 1;
      return 0;
    case kInputMsgHitMask:
      if (Receiver* r = receivers_.Find(target)) {
        // Cleared first, so a null or unusable picture leaves the rectangle alone to decide.
        r->mask.clear();
        r->mask_width = r->mask_height = 0;
        const auto* image = TaskParamPtr<const qnInputImageView>(p2);
        if (image && image->pixels && image->width > 0 && image->height > 0 &&
            int64_t{image->pitch} >= int64_t{image->width} * 4) {
          const size_t row = (static_cast<size_t>(image->width) + 7) / 8;
          r->mask.assign(row * static_cast<size_t>(image->height), 0);
          for (int32_t py = 0; py < image->height; ++py) {
            const uint8_t* src = image->pixels + static_cast<size_t>(py) * static_cast<size_t>(image->pitch);
            for (int32_t px = 0; px < image->width; ++px) {
              // Any nonzero alpha counts as solid: pixel 3 has its alpha at byte 15 of the row and
              // sets bit 3 of the mask row's first byte.
              if (src[static_cast<size_t>(px) * 4 + 3]) {
                r->mask[static_cast<size_t>(py) * row + static_cast<size_t>(px) / 8] |= uint8_t(1u << (px % 8));
              }
            }
          }
          r->mask_width = image->width;
          r->mask_height = image->height;
        }
      }
      return 0;
    case kInputMsgCursorImage:
      if (screen_) screen_->SetCursorImage(TaskParamPtr<const char>(p1), Low16(p2), High16(p2));
      return 0;
    case kInputMsgCursorVisible:
      if (auto* word = TaskParamPtr<int32_t>(p2)) *word = cursor_visible_;
      return 0;
    case kInputMsgCursorShape:
      if (screen_) {
        screen_->SetCursor(static_cast<int32_t>(p2));
        cursor_enabled_ = screen_->CursorState();
      }
      return 0;
    case kInputMsgButtonEnable:
      // A press held when its button goes off stays counted; Step sends the release once the
      // button is on again and found up.
      if (p1 >= 0 && p1 < kButtons) button_enabled_[p1] = p2 ? 1 : 0;
      return 0;
    case kInputMsgButtonEnableAll: std::fill(std::begin(button_enabled_), std::end(button_enabled_), 1); return 0;
    default: return 1;
  }
}

// ---------------------------------------------------------------------------

namespace {

// Without a window or a screen port the task is made all the same; with no devices its Update
// stops after the children.
qnTaskBase* MakeInputTask(const qnTaskCreateArgs& a) {
  const auto hwnd = static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(a.window));
  qnInputDevices* devices = hwnd ? GetWindowInputDevices(hwnd) : nullptr;
  qnInputScreen* screen = a.screen_port ? a.screen_port->GetInputScreen() : nullptr;
  return new qnTaskInput(a.frame_rate, a.id, a.name, devices, screen, a.settings, a.window);
}

}  // namespace

void RegisterInputTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeInput, MakeInputTask); }
